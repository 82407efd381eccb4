// signpad evidence against Debian's openssl: a record written by `signpad sign --evidence`
// for a document, sealed to two recipients (RSA-OAEP and ECDH), opens with either key by both
// tools; what openssl cms -encrypt writes, signpad opens; a key of nobody's, a changed byte of
// the content or its tag, or a file that is no record, is refused.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/pad_simulator.h"
#include "support/pdf_form.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::runProcess;

// A file that cannot be opened reads as an empty string, so a test that depends on the content has
// to check for that.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lower-case hex computed with OpenSSL directly, so the digest in a record is compared with a
// value signpad had no part in.
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex += "0123456789abcdef"[digest[i] >> 4];
    hex += "0123456789abcdef"[digest[i] & 15];
  }
  return hex;
}

// Each test gets its own settings folder, which is also the working directory of the programs it
// runs, so command lines use bare file names while the test itself reads and writes through dir_.
// The simulated pad lives in the test process; signpad runs as a separate process and finds it
// through the device path stored for port 5.
class EvidenceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVEKA_UI", "headless", 1);
    settings_.setModel("PDX-5000");  // the simulator's model when none is set
    test::storeTestSignKeys(settings_);
    settings_.setPort(5, pad_.devicePath());
    dir_ = settings_.root();
  }
  void TearDown() override { ::unsetenv("ORVEKA_UI"); }

  // The input argument feeds a command that is given no file name, as the seal without one in the
  // show test does.
  ProcessResult signpad(const std::vector<std::string>& args, const std::string& input = "") {
    ProcessOptions options;
    options.workingDirectory = dir_;
    options.input = input;
    return runProcess(ORVEKA_SIGNPAD, args, options);
  }
  ProcessResult openssl(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.workingDirectory = dir_;
    return runProcess("/usr/bin/openssl", args, options);
  }
  // A self-signed certificate and its key: "rsa" (2048 bits) or "ec" (P-256).
  void makeRecipient(const std::string& name, bool rsa) {
    std::vector<std::string> args = {"req", "-x509", "-newkey", rsa ? "rsa:2048" : "ec"};
    // An RSA key has its size in the -newkey value, while a plain "ec" needs the curve named
    // separately.
    if (!rsa) args.insert(args.end(), {"-pkeyopt", "ec_paramgen_curve:P-256"});
    args.insert(args.end(), {"-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-subj",
                             "/CN=" + name, "-days", "2"});
    const ProcessResult made = openssl(args);
    // A failed ASSERT here leaves only this helper, not the test that called it; the test then
    // goes on without the certificate.
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  // A record of a signature on the simulated pad, bound to `document` (form.pdf: 3 pages, any
  // other: 4).
  std::string signedRecord(const std::string& document = "form.pdf",
                           const std::string& record = "record.json") {
    // Written before signing, because signpad reads the document to put its digest into the
    // record. The different page count makes other.pdf differ from form.pdf, so their records are
    // bound to different digests.
    writeFile(dir_ + "/" + document, test::pdfForm(document == "form.pdf" ? 3 : 4, 2000));
    // The customer's signature is arranged first, since the call below returns only once signpad
    // has finished.
    pad_.customer().signs(*sim::Signature::builtIn("initials"));
    const ProcessResult signed_ =
        signpad({"sign", "--port", "5", "--amount", "5000", "--out", "sign.bmp", "--evidence",
                 record, "--document", document});
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(signed_.exitCode, 0) << signed_.out << signed_.err;
    return fileText(dir_ + "/" + record);
  }
  ProcessResult tool(const std::string& program, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.workingDirectory = dir_;
    return runProcess(program, args, options);
  }

  test::TempSettings settings_;
  sim::PadSimulator pad_;
  std::string dir_;
};

TEST_F(EvidenceCommand, SealedToTwoOpensWithEitherKeyInBothToolsAndNothingChangedOpens) {
  const std::string record = signedRecord();
  // Guards the parse below and the later comparisons, which would prove nothing with an empty
  // record.
  ASSERT_FALSE(record.empty());
  const nlohmann::json parsed = nlohmann::json::parse(record);
  EXPECT_EQ(parsed["document"]["algorithm"], "sha256");
  EXPECT_EQ(parsed["document"]["digest"], sha256Hex(fileText(dir_ + "/form.pdf")));
  makeRecipient("bank", true);
  makeRecipient("branch", false);
  // The stranger's certificate is never named as a recipient; its key serves only to be refused.
  makeRecipient("stranger", true);

  const ProcessResult sealed = signpad({"evidence", "seal", "record.json", "--to", "bank.pem",
                                        "--to", "branch.pem", "--out", "record.p7m"});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
  const ProcessResult printed =
      openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", "record.p7m"});
  // Opening alone would not show how the message was sealed, so the structure openssl prints is
  // checked as well: authenticated enveloped data, OAEP for the RSA recipient and AES-256 in GCM
  // mode for the content.
  EXPECT_NE(printed.out.find("id-smime-ct-authEnvelopedData"), std::string::npos);
  EXPECT_NE(printed.out.find("rsaesOaep"), std::string::npos);
  EXPECT_NE(printed.out.find("aes-256-gcm"), std::string::npos) << printed.out;
  // Each recipient opens the same message with their own key alone, and both tools must give back
  // the record byte for byte.
  for (const char* who : {"bank", "branch"}) {
    SCOPED_TRACE(who);
    const std::string key = std::string(who) + ".key";
    // The certificate given with -recip lets openssl pick the recipient entry that belongs to the
    // key.
    const ProcessResult byOpenssl =
        openssl({"cms", "-decrypt", "-inform", "DER", "-in", "record.p7m", "-inkey", key, "-recip",
                 std::string(who) + ".pem"});
    EXPECT_EQ(byOpenssl.exitCode, 0) << byOpenssl.err;
    EXPECT_EQ(byOpenssl.out, record);
    const ProcessResult bySignpad = signpad({"evidence", "open", "record.p7m", "--key", key});
    EXPECT_EQ(bySignpad.exitCode, 0) << bySignpad.err;
    EXPECT_EQ(bySignpad.out, record);
  }
  const ProcessResult stranger =
      signpad({"evidence", "open", "record.p7m", "--key", "stranger.key"});
  EXPECT_EQ(stranger.exitCode, 1);
  // Besides the exit code, nothing may reach the output, so a refused key yields not even part of
  // the record.
  EXPECT_TRUE(stranger.out.empty());

  // What openssl seals, signpad opens: RSA-OAEP to one, ECDH to the other, DER and PEM.
  struct Foreign {
    const char* who;
    std::vector<std::string> extra;
  };
  // OAEP has to be asked for, as openssl otherwise uses the older PKCS #1 v1.5 padding for an RSA
  // certificate. The EC certificate leads to ECDH without an option.
  for (const Foreign& f : {Foreign{"bank", {"-keyopt", "rsa_padding_mode:oaep", "-outform", "DER"}},
                           Foreign{"branch", {"-outform", "PEM"}}}) {
    SCOPED_TRACE(f.who);
    // With -binary openssl leaves line ends as they are; without it the text could be converted
    // and the comparison with the record would fail.
    std::vector<std::string> args = {"cms",  "-encrypt",    "-binary", "-aes-256-gcm",
                                     "-in",  "record.json", "-recip",  std::string(f.who) + ".pem",
                                     "-out", "foreign.p7m"};
    args.insert(args.end(), f.extra.begin(), f.extra.end());
    ASSERT_EQ(openssl(args).exitCode, 0);
    const ProcessResult opened =
        signpad({"evidence", "open", "foreign.p7m", "--key", std::string(f.who) + ".key"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(opened.out, record);
  }

  // Any changed byte of the sealed content or of its tag (the message's last 16 bytes, after
  // the content) keeps it shut.
  const std::string envelope = fileText(dir_ + "/record.p7m");
  std::vector<std::size_t> positions;
  for (std::size_t back = 1; back <= 16; ++back) positions.push_back(envelope.size() - back);
  // Counted from the end, the tag takes bytes 1 to 16 and its two-byte DER header 17 and 18, so
  // the content's last byte is number 19. GCM adds no padding, so the content is as long as the
  // record. A record of 1000 bytes is sampled at 19, 116 and so on up to 989.
  for (std::size_t back = 19; back < 19 + record.size(); back += 97) {
    positions.push_back(envelope.size() - back);
  }
  for (const std::size_t at : positions) {
    SCOPED_TRACE(at);
    std::string changed = envelope;
    // Flipping one bit guarantees that the byte differs from the original, whatever its value.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    writeFile(dir_ + "/changed.p7m", changed);
    const ProcessResult opened =
        signpad({"evidence", "open", "changed.p7m", "--key", "branch.key"});
    EXPECT_EQ(opened.exitCode, 1);
    // Output has to stay empty too: content decrypted before the tag was checked must not be
    // printed.
    EXPECT_TRUE(opened.out.empty());
  }
}

TEST_F(EvidenceCommand, ShowPrintsTheRecordAndSealTakesOnlyARecord) {
  const std::string record = signedRecord();
  makeRecipient("bank", false);
  // No file name is given, so the record comes from the input passed as the second argument.
  ASSERT_EQ(
      signpad({"evidence", "seal", "--to", "bank.pem", "--out", "record.p7m"}, record).exitCode, 0);
  const nlohmann::json parsed = nlohmann::json::parse(record);
  std::size_t points = 0;
  // The expected total is counted from the record itself, so the test does not depend on how many
  // points the simulated signature has.
  for (const auto& stroke : parsed["strokes"]) points += stroke["points"].size();
  // The same expectations hold for the plain record and for the sealed one opened with its key.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"evidence", "show", "record.json"},
        std::vector<std::string>{"evidence", "show", "record.p7m", "--key", "bank.key"}}) {
    const ProcessResult shown = signpad(args);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("sha256 " + parsed["document"]["digest"].get<std::string>()),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(std::to_string(points) + " in " +
                             std::to_string(parsed["strokes"].size()) + " strokes"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(parsed["captureStart"].get<std::string>()), std::string::npos);
  }
  // Well-formed JSON with a version, so the refusal has to come from what the record calls itself
  // and not from a parse error.
  writeFile(dir_ + "/other.json", R"({"record":"something else","version":1})");
  const ProcessResult notARecord =
      signpad({"evidence", "seal", "other.json", "--to", "bank.pem", "--out", "x.p7m"});
  EXPECT_EQ(notARecord.exitCode, 1);
  EXPECT_NE(notARecord.err.find("not an evidence record"), std::string::npos) << notARecord.err;
  // A sealed record without a key is a failure of the run and gives 1, while a seal command
  // without a recipient gives 2.
  EXPECT_EQ(signpad({"evidence", "show", "record.p7m"}).exitCode, 1);
  EXPECT_EQ(signpad({"evidence", "seal", "record.json"}).exitCode, 2);  // no --to
}

// The signature into the PDF: qpdf --check and poppler take the update, the record comes out
// as it went in, verify holds; a changed byte of the document before the update, or of the
// sealed record, and a record of another document, do not.
TEST_F(EvidenceCommand, APdfSignedForItsDocumentVerifiesAndNothingElseDoes) {
  const std::string record = signedRecord();
  const std::string form = fileText(dir_ + "/form.pdf");
  const ProcessResult signed_ =
      signpad({"pdf", "sign", "--in", "form.pdf", "--record", "record.json", "--page", "2",
               "--rect", "300,100,200,80", "--out", "signed.pdf"});
  ASSERT_EQ(signed_.exitCode, 0) << signed_.err;
  const std::string pdf = fileText(dir_ + "/signed.pdf");
  EXPECT_EQ(pdf.substr(0, form.size()), form);  // an incremental update: the original intact
  const ProcessResult checked = tool("/usr/bin/qpdf", {"--check", "signed.pdf"});
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  const ProcessResult detached =
      tool("/usr/bin/pdfdetach", {"-save", "1", "-o", "detached.json", "signed.pdf"});
  EXPECT_EQ(detached.exitCode, 0) << detached.err;
  // The first attachment, taken out by a tool that knows nothing of signpad, must equal the record
  // exactly.
  EXPECT_EQ(fileText(dir_ + "/detached.json"), record);
  const ProcessResult verified = signpad({"evidence", "verify", "signed.pdf"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  EXPECT_NE(verified.out.find("verified"), std::string::npos);

  // Any byte of the document before the update changed: not verified.
  for (std::size_t at = 0; at < form.size(); at += 53) {
    SCOPED_TRACE(at);
    std::string changed = pdf;
    // Flips one bit at a time in a fresh copy, in steps of 53 bytes from the start of the original
    // document, so each run tests a single change.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    writeFile(dir_ + "/changed.pdf", changed);
    EXPECT_EQ(signpad({"evidence", "verify", "changed.pdf"}).exitCode, 1);
  }

  // Sealed: any byte of the envelope's content or tag changed keeps it shut, so not verified.
  makeRecipient("bank", false);
  // The same record and document again, but with the record sealed to the bank before it goes into
  // the PDF; verifying now needs the bank's key.
  ASSERT_EQ(signpad({"pdf", "sign", "--in", "form.pdf", "--record", "record.json", "--rect",
                     "50,50,256,128", "--seal-to", "bank.pem", "--out", "sealed.pdf"})
                .exitCode,
            0);
  EXPECT_EQ(signpad({"evidence", "verify", "sealed.pdf"}).exitCode, 1);  // no key
  EXPECT_EQ(signpad({"evidence", "verify", "sealed.pdf", "--key", "bank.key"}).exitCode, 0);
  ASSERT_EQ(tool("/usr/bin/pdfdetach", {"-save", "1", "-o", "sealed.p7m", "sealed.pdf"}).exitCode,
            0);
  const std::string envelope = fileText(dir_ + "/sealed.p7m");
  const std::string sealedPdf = fileText(dir_ + "/sealed.pdf");
  // The envelope is looked up in the PDF as raw bytes, which works only while the attachment is
  // stored uncompressed. Its position lets the loop below change the envelope in place, without
  // moving anything else in the file.
  const std::size_t from = sealedPdf.find(envelope);
  ASSERT_NE(from, std::string::npos);
  // Steps through the last 16 bytes one by one, then in strides of 89: 1, 2 and so on to 16, then
  // 105, 194 and further into the content.
  for (std::size_t back = 1; back < 16 + record.size(); back += back < 16 ? 1 : 89) {
    SCOPED_TRACE(back);
    std::string changed = sealedPdf;
    // With back at 1 this is the last byte of the envelope, not of the PDF.
    const std::size_t at = from + envelope.size() - back;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    writeFile(dir_ + "/changed.pdf", changed);
    EXPECT_EQ(signpad({"evidence", "verify", "changed.pdf", "--key", "bank.key"}).exitCode, 1);
  }

  // Signed on the pad now: the record made for this document's digest.
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  // With a port and an amount in place of --record, signpad takes the signature on the pad during
  // this command, so the simulated customer has to be ready beforehand.
  const ProcessResult onPad = signpad({"pdf", "sign", "--in", "form.pdf", "--port", "5", "--amount",
                                       "7000", "--rect", "300,100,200,80", "--out", "onpad.pdf"});
  ASSERT_EQ(onPad.exitCode, 0) << onPad.err;
  EXPECT_EQ(signpad({"evidence", "verify", "onpad.pdf"}).exitCode, 0);
  ASSERT_EQ(tool("/usr/bin/pdfdetach", {"-save", "1", "-o", "onpad.json", "onpad.pdf"}).exitCode,
            0);
  const nlohmann::json onPadRecord = nlohmann::json::parse(fileText(dir_ + "/onpad.json"));
  // The digest is that of the form as it was before the update, since the signed file contains the
  // record and could not contain its own digest.
  EXPECT_EQ(onPadRecord["document"]["digest"], sha256Hex(form));
  EXPECT_NE(onPadRecord["amountLine"].get<std::string>().find("7000"), std::string::npos);

  // The record of another document is refused.
  signedRecord("other.pdf", "other.json");
  const ProcessResult swapped = signpad({"pdf", "sign", "--in", "form.pdf", "--record",
                                         "other.json", "--rect", "0,0,100,50", "--out", "x.pdf"});
  EXPECT_EQ(swapped.exitCode, 1);
  EXPECT_NE(swapped.err.find("is not bound to form.pdf"), std::string::npos) << swapped.err;
}

// PAdES B-B over the whole update: poppler's pdfsig finds the signature valid and covering the
// whole file, verify checks it too, and any changed byte after the original (but the signature's
// own padded room) or a wrong password fails.
TEST_F(EvidenceCommand, APdfSignedWithATillKeyIsValidAndAnyChangedByteIsNot) {
  // The returned text is not needed; the call is made for form.pdf and record.json, which it
  // leaves in the folder.
  signedRecord();
  const std::string form = fileText(dir_ + "/form.pdf");
  makeRecipient("till", true);
  // Packs key and certificate into one password-protected file. signpad gets that password through
  // an environment variable, so it does not stand on its command line.
  ASSERT_EQ(openssl({"pkcs12", "-export", "-inkey", "till.key", "-in", "till.pem", "-out",
                     "till.p12", "-passout", "pass:till-secret"})
                .exitCode,
            0);
  ::setenv("ORVEKA_P12_PASSWORD", "not-it", 1);
  // First with a wrong password, to see that the run fails and says why.
  const ProcessResult wrong =
      signpad({"pdf", "sign", "--in", "form.pdf", "--record", "record.json", "--rect",
               "300,100,200,80", "--sign-with", "till.p12", "--out", "wrong.pdf"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("wrong password"), std::string::npos) << wrong.err;
  ::setenv("ORVEKA_P12_PASSWORD", "till-secret", 1);
  // The variable is removed right after this run and before the ASSERT, so a failure cannot leave
  // the password set for later tests.
  const ProcessResult signed_ =
      signpad({"pdf", "sign", "--in", "form.pdf", "--record", "record.json", "--page", "3",
               "--rect", "300,100,200,80", "--sign-with", "till.p12", "--out", "signed.pdf"});
  ::unsetenv("ORVEKA_P12_PASSWORD");
  ASSERT_EQ(signed_.exitCode, 0) << signed_.err;
  EXPECT_EQ(signed_.out.find("till-secret"), std::string::npos);

  const ProcessResult checked = tool("/usr/bin/pdfsig", {"signed.pdf"});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_NE(checked.out.find("Signature Validation: Signature is Valid."), std::string::npos)
      << checked.out;
  // A signature can be valid and yet cover only part of a file, so full coverage is checked
  // separately from validity.
  EXPECT_NE(checked.out.find("Total document signed"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("ETSI.CAdES.detached"), std::string::npos) << checked.out;
  EXPECT_EQ(tool("/usr/bin/qpdf", {"--check", "signed.pdf"}).exitCode, 0);
  const ProcessResult verified = signpad({"evidence", "verify", "signed.pdf"});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  EXPECT_NE(verified.out.find("PDF signature: valid over the whole file, by /CN=till"),
            std::string::npos)
      << verified.out;

  // Every 41st byte of the update, the record's included, but the signature's own room.
  const std::string pdf = fileText(dir_ + "/signed.pdf");
  // The four numbers are two pairs of offset and length: the stretches before and after the
  // signature value. The 12 added below is the length of the text searched for, so reading starts
  // at the first number.
  long long range[4] = {};
  ASSERT_EQ(std::sscanf(pdf.c_str() + pdf.find("/ByteRange [") + 12, "%lld %lld %lld %lld",
                        &range[0], &range[1], &range[2], &range[3]),
            4);
  for (std::size_t at = form.size(); at < pdf.size(); at += 41) {
    // With a range of 0 1000 9000 500, positions 1000 to 8999 are skipped. That gap holds the
    // signature value, which cannot sign itself and whose padding may change without effect.
    if (static_cast<long long>(at) >= range[1] && static_cast<long long>(at) < range[2]) continue;
    // On a failure the trace shows the position with 60 bytes around it, enough to tell which part
    // of the update was changed.
    SCOPED_TRACE(std::to_string(at) + ": " + pdf.substr(at - 30, 60));
    std::string changed = pdf;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    writeFile(dir_ + "/changed.pdf", changed);
    EXPECT_EQ(signpad({"evidence", "verify", "changed.pdf"}).exitCode, 1);
  }
}

}  // namespace
}  // namespace orveka
