// signpad evidence seal | open | show: a signature's evidence record sealed to its owners
// (CMS AuthEnvelopedData), opened again, and shown.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "evidence_reader.h"
#include "exit_status.h"
#include "pen_drawing.h"
#include "picture_preview.h"
#include "record_envelope.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

// A record or an envelope is a few hundred KB at most; more is no input of these commands.
constexpr std::uintmax_t kMaxInputBytes = 16 * 1024 * 1024;

// The bytes of `path` ("-": standard input); false with `error` for anything but a regular file
// of a sensible size, so that a FIFO or a device never blocks the command.
bool readInput(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  if (path == "-") {
    bytes->assign(std::istreambuf_iterator<char>(std::cin), {});
    return true;
  }
  std::error_code failure;
  if (!std::filesystem::is_regular_file(path, failure)) {
    *error = path + " is not a regular file";
    return false;
  }
  if (std::filesystem::file_size(path, failure) > kMaxInputBytes || failure) {
    *error = path + " is larger than an evidence record can be";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  if (!in && !in.eof()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// To `path`, or standard output when it is empty.
bool writeOutput(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string* error) {
  if (path.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) *error = "cannot write " + path;
  return static_cast<bool>(out);
}

int failed(const std::string& command, const std::string& why) {
  std::fprintf(stderr, "signpad evidence %s: %s\n", command.c_str(), why.c_str());
  return kExitFailed;
}

struct EvidenceState {
  std::string input = "-";
  std::vector<std::string> recipients;
  std::string key;
  std::string out;
};

int runSeal(const EvidenceState& s) {
  std::vector<std::uint8_t> record;
  std::string error;
  if (!readInput(s.input, &record, &error)) return failed("seal", error);
  // Only a record is sealed: an envelope of anything else would look like evidence.
  if (!evidence::readEvidenceRecord(std::string(record.begin(), record.end()), &error)) {
    return failed("seal", "not an evidence record: " + error);
  }
  std::vector<std::uint8_t> sealed;
  if (!evidence::sealRecord(record, s.recipients, &sealed, &error) ||
      !writeOutput(s.out, sealed, &error)) {
    return failed("seal", error);
  }
  if (!s.out.empty()) {
    std::printf("sealed %zu bytes of evidence to %zu recipient%s: %s\n", record.size(),
                s.recipients.size(), s.recipients.size() == 1 ? "" : "s", s.out.c_str());
  }
  return kExitOk;
}

int runOpen(const EvidenceState& s) {
  std::vector<std::uint8_t> sealed;
  std::vector<std::uint8_t> record;
  std::string error;
  if (!readInput(s.input, &sealed, &error) ||
      !evidence::openRecord(sealed, s.key, &record, &error) ||
      !writeOutput(s.out, record, &error)) {
    return failed("open", error);
  }
  return kExitOk;
}

std::string showText(const evidence::EvidenceView& view) {
  std::size_t points = 0;
  std::uint32_t lastTime = 0;
  PenDrawing drawing;
  for (const auto& stroke : view.strokes) {
    for (const evidence::RecordPoint& p : stroke) {
      drawing.point(p.x, p.y);
      lastTime = std::max(lastTime, p.time);
    }
    drawing.penUp();
    points += stroke.size();
  }
  std::string text = "evidence record, version " + std::to_string(view.version) + " (library " +
                     view.library + ")\n";
  text += "document:     " +
          (view.digestAlgorithm.empty() ? std::string("none bound")
                                        : view.digestAlgorithm + " " + view.digestHex) +
          "\n";
  text += "amount line:  " + view.amountLine + "\n";
  text += "pad serial:   " + view.padSerial + "\n";
  text += "captured:     " + view.captureStart + " to " + view.captureEnd + "\n";
  text += "points:       " + std::to_string(points) + " in " + std::to_string(view.strokes.size()) +
          " strokes, the last at " + std::to_string(lastTime) + " ms\n";
  text += "sign data:    " + std::to_string(view.signDataBytes) + " bytes\n";
  text += std::string("picture:      ") + (view.hasPicture ? "PNG" : "none") +
          " (drawn below from the points)\n";
  text += previewRowImageSmall(drawing.image());
  return text;
}

int runShow(const EvidenceState& s) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!readInput(s.input, &bytes, &error)) return failed("show", error);
  if (!s.key.empty()) {
    std::vector<std::uint8_t> record;
    if (!evidence::openRecord(bytes, s.key, &record, &error)) return failed("show", error);
    bytes.swap(record);
  }
  const auto view = evidence::readEvidenceRecord(std::string(bytes.begin(), bytes.end()), &error);
  if (!view) {
    return failed("show", "not an evidence record" +
                              std::string(s.key.empty() ? " (a sealed one needs --key)" : "") +
                              ": " + error);
  }
  std::fputs(showText(*view).c_str(), stdout);
  return kExitOk;
}

}  // namespace

void addEvidenceCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* evidence = app.add_subcommand(
      "evidence", "a signature's evidence record (sign --evidence): seal it, open it, show it");
  evidence->require_subcommand(1);
  auto state = std::make_shared<EvidenceState>();

  CLI::App* seal = evidence->add_subcommand(
      "seal",
      "seal a record to its owners: CMS AuthEnvelopedData, AES-256-GCM, RSA-OAEP or ECDH per "
      "certificate (Linux)");
  seal->add_option("RECORD", state->input, "the record's file (default -: standard input)");
  seal->add_option("--to", state->recipients, "a recipient's PEM certificate (again for more)")
      ->required()
      ->type_name("CERT");
  seal->add_option("--out", state->out, "the sealed file (DER; default standard output)")
      ->type_name("FILE");
  commands.add(seal, [state] { return runSeal(*state); });

  CLI::App* open = evidence->add_subcommand(
      "open", "open a sealed record with a recipient's private key (Linux)");
  open->add_option("SEALED", state->input, "the sealed file, DER or PEM (default -)");
  open->add_option("--key", state->key, "the recipient's PEM private key")
      ->required()
      ->type_name("KEY");
  open->add_option("--out", state->out, "the record's file (default standard output)")
      ->type_name("FILE");
  commands.add(open, [state] { return runOpen(*state); });

  CLI::App* show = evidence->add_subcommand(
      "show", "print a record: its document, times, points and the signature in the terminal");
  show->add_option("RECORD", state->input, "the record's file (default -)");
  show->add_option("--key", state->key, "open a sealed record with this PEM private key first")
      ->type_name("KEY");
  commands.add(show, [state] { return runShow(*state); });
  addEvidenceVerifyCommand(*evidence, commands);
}

}  // namespace orveka::signpad
