// signpad pdf sign and signpad evidence verify: the signature placed into the PDF it was given
// for, as an incremental update, and checked again.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "document_digest.h"
#include "evidence_reader.h"
#include "exit_status.h"
#include "pdf_drawing.h"
#include "pdf_signer.h"
#include "pdf_update.h"
#include "record_envelope.h"
#include "secret_input.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

// A form may be large; a PDF beyond this is no document this command is for.
constexpr std::uintmax_t kMaxPdfBytes = 512ull * 1024 * 1024;
// More than an update takes: a record of 10,000 points with its picture, sealed, and the
// signature's room.
constexpr std::size_t kUpdateRoom = 2 * 1024 * 1024;

// Reads a whole file into `bytes`; false with `error` set when it cannot. runPdfSign uses it for
// the record file as well as the PDF, so both are held to kMaxPdfBytes. After a failed read
// `bytes` may hold a partly filled buffer, so a caller must not use it.
bool readFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::error_code failure;
  // A missing path, a folder and a pipe all end here: the error_code form answers false for them
  // instead of throwing.
  if (!std::filesystem::is_regular_file(path, failure)) {
    *error = path + " is not a regular file";
    return false;
  }
  const auto size = std::filesystem::file_size(path, failure);
  // Checked before the size is used to reserve memory, so an oversized file costs no allocation.
  // Exactly 512 MiB (536,870,912 bytes) still passes.
  if (failure || size > kMaxPdfBytes) {
    *error = path + " is too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  // Room for an update behind the document, so that appending it copies nothing.
  bytes->reserve(static_cast<std::size_t>(size) + kUpdateRoom);
  bytes->resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
  // One test covers a file that could not be opened and one that became shorter since its size was
  // taken: both leave the stream failed. An empty file reads zero bytes and succeeds.
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// Two lower-case digits a byte, high half first: 0xA7 becomes "a7", and a SHA-256 digest 64
// characters. The case matters, because the result is compared as text with a record's digestHex.
std::string hexOf(const evidence::Sha256& digest) {
  std::string hex;
  for (const std::uint8_t b : digest) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  return hex;
}

// Returns the exit status, so that a caller can report and leave in one statement.
int failed(const char* command, const std::string& why) {
  std::fprintf(stderr, "signpad %s: %s\n", command, why.c_str());
  return kExitFailed;
}

// The parsed options of both commands here: `pdf sign` uses all but `key`, `evidence verify` only
// `in` and `key`.
struct PdfState {
  std::string in;
  std::string out;
  std::string record;
  int page = 1;
  // X, Y, width, height. Empty until parsed; runPdfSign indexes all four and relies on --rect
  // being required with exactly four values.
  std::vector<double> rect;
  std::vector<std::string> sealTo;
  std::string signWith;
  std::string key;
  std::string amount;
  CallOptions call;
};

// The record of a signature captured now on the pad, bound to `digest` (the document's): empty
// with `error` set when the call failed.
std::vector<std::uint8_t> captureRecord(const PdfState& s, const evidence::Sha256& digest,
                                        std::string* error) {
  // Must come before sign_call: the digest has to be bound when the signature is taken, or
  // runPdfSign refuses the record as not bound to this document.
  if (orveka_bind_document("sha256", digest.data(), static_cast<int>(digest.size())) != ORVEKA_OK) {
    *error = "the library binds no document (older than 0.4?)";
    return {};
  }
  // sign_call fills these three, but nothing here reads them; the record is fetched separately
  // below. The lambda takes them by reference, so they must live until runCall has returned.
  char serial[17] = {};
  std::array<unsigned char, 1536> data{};
  std::array<unsigned char, 32> trailer{};
  const std::string bmp = s.out + ".signature.bmp";
  const int result = runCall("the signature", s.call, [&] {
    return sign_call(s.call.port, s.call.speed, s.amount.c_str(), serial, data.data(),
                     trailer.data(), bmp.c_str());
  });
  // Done before the result is looked at, so that the failure return below leaves no picture behind
  // either. A file that was never written is no error for remove.
  std::filesystem::remove(bmp);
  // The null buffer asks only for the length; the second call below fills a vector of that size.
  // After a failed call the length is not asked for, and -1 leads into the same error branch.
  const int length = result > 0 ? orveka_last_signature(ORVEKA_SIGNATURE_EVIDENCE, nullptr, 0) : -1;
  if (length <= 0) {
    *error = "the signature on the pad failed: sign_call returned " + std::to_string(result);
    return {};
  }
  std::vector<std::uint8_t> record(static_cast<std::size_t>(length));
  orveka_last_signature(ORVEKA_SIGNATURE_EVIDENCE, record.data(), length);
  return record;
}

// The PKCS#12 file's password: from ORVEKA_P12_PASSWORD, else asked on the terminal; never
// from the command line, where the process list shows it.
std::string p12Password() {
  // A variable that is set but empty counts as given: the password is then the empty string and
  // nothing is asked.
  if (const char* given = std::getenv("ORVEKA_P12_PASSWORD")) return given;
  std::string password;
  readSecretLine("password of the PKCS#12 file: ", &password);
  return password;
}

// Works on the PDF in memory and opens the output only as the last step, so a refusal in any
// check, in the sealing or in the signing leaves an existing output file as it was.
int runPdfSign(const PdfState& s) {
  std::vector<std::uint8_t> pdf;
  std::vector<std::uint8_t> record;
  std::string error;
  if (!readFile(s.in, &pdf, &error)) return failed("pdf sign", error);
  // True when both are given or neither is: exactly one source for the record passes.
  if (s.record.empty() == s.amount.empty()) {
    return failed("pdf sign", "give --record, or --amount (and --port) to sign on the pad now");
  }
  if (!s.record.empty() && !readFile(s.record, &record, &error)) return failed("pdf sign", error);
  if (s.record.empty()) {
    record = captureRecord(s, evidence::sha256Of(pdf.data(), pdf.size()), &error);
    if (record.empty()) return failed("pdf sign", error);
  }
  // A record just captured takes the same path as one from a file: it is parsed and its binding
  // checked before anything is built from it.
  const auto view = evidence::readEvidenceRecord(std::string(record.begin(), record.end()), &error);
  if (!view) return failed("pdf sign", "not an evidence record: " + error);
  // The record must be the one given for this very document, or the PDF would lie.
  const std::string digest = hexOf(evidence::sha256Of(pdf.data(), pdf.size()));
  // This has to run while `pdf` still holds exactly the input; once the update is appended the
  // digest would differ.
  if (view->digestAlgorithm != "sha256" || view->digestHex != digest) {
    return failed("pdf sign",
                  s.record + " is not bound to " + s.in + " (sign with --document " + s.in + ")");
  }
  std::vector<std::uint8_t> embedded = record;
  // `embedded` starts as a copy of the plain record and is replaced only when sealing was asked
  // for. The drawing below still comes from `view`, so a sealed record does not hide the strokes.
  if (!s.sealTo.empty() && !evidence::sealRecord(record, s.sealTo, &embedded, &error)) {
    return failed("pdf sign", error);
  }
  // With --page 2 --rect 100,50,200,80 this is {2, 100, 50, 200, 80}.
  const evidence::SignaturePlace place{s.page, s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
  std::vector<std::uint8_t> update;
  evidence::SignatureRoom room;
  const bool signs = !s.signWith.empty();
  // `room` is asked for only when a PDF signature follows; the null pointer otherwise says that
  // none is to be left in the update.
  if (!evidence::signatureUpdate(pdf, place, view->strokes, embedded, !s.sealTo.empty(), &update,
                                 &error, signs ? &room : nullptr)) {
    return failed("pdf sign", error);
  }
  // Taken before the insert, which changes the size: a 50,000-byte PDF with a 30,000-byte update
  // gives 50,000 here and 80,000 bytes in `pdf` afterwards.
  const std::size_t updateStart = pdf.size();
  pdf.insert(pdf.end(), update.begin(), update.end());
  if (signs) {
    // Asked for only now, so that nobody types a password for a document that the checks above
    // refuse.
    std::string password = p12Password();
    const bool signedPdf = evidence::signPdf(pdf, updateStart, room, s.signWith, password, &error);
    // Before the result is tested, so that the failure return does not skip it.
    wipe(password);
    if (!signedPdf) return failed("pdf sign", error);
  }
  std::ofstream out(s.out, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  // Closing writes out what is still buffered, so the test after it covers opening, writing and
  // the last flush together.
  out.close();
  if (!out) return failed("pdf sign", "cannot write " + s.out);
  std::printf("signed %s: page %d, %zu bytes added (%s record%s)\n", s.out.c_str(), s.page,
              update.size(), s.sealTo.empty() ? "plain" : "sealed",
              signs ? ", PAdES signature" : "");
  return kExitOk;
}

// Each check returns at its first failure, with NOT VERIFIED once the file could be read; the
// lines on stdout appear only after every check has passed.
int runVerify(const PdfState& s) {
  std::vector<std::uint8_t> pdf;
  std::string error;
  if (!readFile(s.in, &pdf, &error)) return failed("evidence verify", error);
  const auto found = evidence::findSignature(pdf, &error);
  if (!found) return failed("evidence verify", "NOT VERIFIED: " + error);
  std::vector<std::uint8_t> record = found->embedded;
  // A plain record is used as embedded, and a --key given for it is simply not needed.
  if (found->sealed) {
    if (s.key.empty())
      return failed("evidence verify", "NOT VERIFIED: the record is sealed: --key");
    if (!evidence::openRecord(found->embedded, s.key, &record, &error)) {
      return failed("evidence verify", "NOT VERIFIED: " + error);
    }
  }
  const auto view = evidence::readEvidenceRecord(std::string(record.begin(), record.end()), &error);
  if (!view) return failed("evidence verify", "NOT VERIFIED: the embedded record: " + error);
  // Only the bytes before the update are hashed, since that is what the record was bound to; the
  // whole file would give another digest. Relies on signedLength being no larger than the file.
  const std::string digest = hexOf(evidence::sha256Of(pdf.data(), found->signedLength));
  if (view->digestAlgorithm != "sha256" || view->digestHex != digest) {
    return failed("evidence verify",
                  "NOT VERIFIED: the document before the signature is not the one signed for");
  }
  // Draws the strokes again at the size found in the PDF and wants an exact match. A change in
  // what strokeDrawing produces for the same strokes would therefore make PDFs signed earlier fail
  // here.
  if (evidence::strokeDrawing(view->strokes, found->width, found->height) != found->drawing) {
    return failed("evidence verify",
                  "NOT VERIFIED: the signature drawn in the PDF is not the record's");
  }
  // A file that shows a PDF signature anywhere must have one that holds: a change that only
  // makes the signature unreachable (a broken cross-reference entry) does not pass as unsigned.
  const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  // Searches the raw bytes without following the PDF's structure, so it sees a mark that
  // findSignature could not reach. Either mark is enough.
  const bool showsSignature = text.find("/ByteRange") != std::string_view::npos ||
                              text.find("ETSI.CAdES.detached") != std::string_view::npos;
  if (showsSignature && found->byteRange.empty()) {
    return failed("evidence verify", "NOT VERIFIED: the PDF signature cannot be found");
  }
  std::string signer;
  // Without a byte range there is no PDF signature to check: the evidence alone decides, `signer`
  // stays empty and the second message is left out.
  if (!found->byteRange.empty() &&
      !evidence::verifyPdfSignature(pdf, found->byteRange, found->signature, &signer, &error)) {
    return failed("evidence verify", "NOT VERIFIED: " + error);
  }
  std::printf(
      "verified: the signature of %s is bound to the document's first %zu bytes "
      "(sha256 %s), and the picture is the record's strokes\n",
      view->captureStart.c_str(), found->signedLength, digest.c_str());
  if (!signer.empty()) {
    std::printf(
        "PDF signature: valid over the whole file, by %s (its certificate not checked "
        "against a trust store)\n",
        signer.c_str());
  }
  return kExitOk;
}

}  // namespace

void addPdfCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* pdf = app.add_subcommand("pdf", "signed PDF documents (Linux)");
  pdf->require_subcommand(1);
  // The options write into this object when the command line is parsed, after this function has
  // returned. The command's lambda shares its ownership and so keeps it alive until the run.
  auto state = std::make_shared<PdfState>();
  CLI::App* sign = pdf->add_subcommand(
      "sign",
      "put a signature into the PDF it was given for: an incremental update with the strokes "
      "drawn in a rectangle and the evidence record embedded");
  sign->add_option("--in", state->in, "the PDF signed for")->required()->type_name("FILE");
  sign->add_option("--record", state->record,
                   "the evidence record of `signpad sign --document FILE --evidence RECORD` "
                   "(else the signature is taken on the pad now, with --amount)")
      ->type_name("RECORD");
  sign->add_option("--amount", state->amount, "sign on the pad now, for this amount")
      ->check(amountText());
  addCallOptions(sign, &state->call, 0);
  sign->add_option("--page", state->page, "the page, from 1 (default 1)")
      ->check(CLI::PositiveNumber);
  // Any count other than four is refused while parsing, which runPdfSign depends on.
  sign->add_option("--rect", state->rect, "where on the page, in points: X,Y,W,H")
      ->required()
      ->delimiter(',')
      ->expected(4)
      ->type_name("X,Y,W,H");
  // Fills a list, so several certificates can be given; sealRecord gets them all.
  sign->add_option("--seal-to", state->sealTo, "embed the record sealed to this certificate")
      ->type_name("CERT");
  sign->add_option("--sign-with", state->signWith,
                   "sign the whole file (PAdES B-B) with the key and certificate of this PKCS#12 "
                   "file; its password from ORVEKA_P12_PASSWORD or asked")
      ->type_name("TILL.p12");
  sign->add_option("--out", state->out, "the signed PDF")->required()->type_name("FILE");
  commands.add(sign, [state] { return runPdfSign(*state); });
}

void addEvidenceVerifyCommand(CLI::App& evidence, CommandSet& commands) {
  auto state = std::make_shared<PdfState>();
  CLI::App* verify = evidence.add_subcommand(
      "verify",
      "check a signed PDF: the embedded record bound to the document before the signature, "
      "the picture its strokes (Linux)");
  verify->add_option("PDF", state->in, "the signed PDF")->required();
  // Not required, because whether the record is sealed is known only once the PDF has been read;
  // runVerify then asks for the key.
  verify->add_option("--key", state->key, "the private key for a sealed record")->type_name("KEY");
  commands.add(verify, [state] { return runVerify(*state); });
}

}  // namespace orveka::signpad
