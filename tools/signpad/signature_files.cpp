/*
 * Turns the signature the library keeps from the last call into the files the user asked for.
 * Parsing fills a SignatureFiles through pointers, so that object must outlive the parse. The
 * document's digest is bound before the signature call, and the pictures and records are written
 * after it, an empty path meaning not asked for. One file that fails is reported without stopping
 * the others.
 */
#include "signature_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "OrvekaSignPad.h"
#include "document_digest.h"
#include "exit_status.h"

namespace orveka::signpad {
namespace {

// Empty when written, else why not.
std::string writeFormat(int format, const std::string& path) {
  // The null buffer asks only for the size: a negative one means the format is not to be had,
  // while 0 skips the copy below and leaves an empty file.
  const int length = orveka_last_signature(format, nullptr, 0);
  if (length < 0) return "the library holds no such picture of this signature";
  std::vector<char> bytes(static_cast<std::size_t>(length));
  if (length > 0 && orveka_last_signature(format, bytes.data(), length) != length) {
    return "the library's copy of the signature changed";
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a disk that fills up at the end still counts as a
  // failure below.
  if (file) file.close();
  if (!file) return std::strerror(errno);
  return {};
}

}  // namespace

void addSignatureFileOptions(CLI::App* command, SignatureFiles* files) {
  command->add_option("--png", files->png, "also write the picture as a PNG file")
      ->type_name("FILE");
  command->add_option("--svg", files->svg, "also write the pen strokes as an SVG drawing")
      ->type_name("FILE");
  command
      ->add_option("--points", files->points,
                   "also write the pen points as JSON (strokes of x, y and time in ms)")
      ->type_name("FILE");
  command
      ->add_option("--evidence", files->evidence,
                   "also write the evidence record (docs/evidence.md) as JSON")
      ->type_name("FILE");
  command
      ->add_option("--document", files->document,
                   "the document signed for: its SHA-256 goes into the evidence record")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
}

bool bindDocument(const SignatureFiles& files, std::string* error) {
  // No document means nothing to bind, which counts as success and leaves *error untouched.
  if (files.document.empty()) return true;
  const auto digest = evidence::sha256OfFile(files.document, error);
  if (!digest) return false;
  if (orveka_bind_document("sha256", digest->data(), static_cast<int>(digest->size())) !=
      ORVEKA_OK) {
    *error = "the library binds no document (older than 0.4?)";
    return false;
  }
  return true;
}

void writeSignatureFiles(CallReport& report, const SignatureFiles& files) {
  const struct {
    const char* name;
    int format;
    // Refers into `files`, so the table copies no path.
    const std::string& path;
  } wanted[] = {{"png", ORVEKA_SIGNATURE_PNG, files.png},
                {"svg", ORVEKA_SIGNATURE_SVG, files.svg},
                {"points", ORVEKA_SIGNATURE_POINTS_JSON, files.points},
                {"evidence", ORVEKA_SIGNATURE_EVIDENCE, files.evidence}};
  for (const auto& file : wanted) {
    if (file.path.empty()) continue;
    const std::string why = writeFormat(file.format, file.path);
    if (why.empty()) {
      report.outputs().addNote(file.name, file.path);
    } else {
      report.partFailed(kExitNoPicture, std::string("the sign data came, but no ") + file.name +
                                            " was written to " + file.path + ": " + why);
    }
  }
}

}  // namespace orveka::signpad
