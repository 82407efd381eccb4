/*
 * Turns one bridge request into one library call and packs what comes back. LibraryPadCalls::run
 * finds the row for the method, converts the request's texts to the pad's code page, passes
 * pictures through files in the scratch folder and makes the call. The output areas are then
 * copied into Outputs, as JSON for the client and as one line for the log, and wiped. The order
 * matters: texts, files and the document digest must be ready before the call, and the outputs
 * must be copied before the wipe.
 */
#include "bridge_pad_calls.h"

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

#include "OrvekaSignPad.h"
#include "base64.h"
#include "call_report.h"
#include "call_table.h"
#include "eb_exports.h"
#include "library_error.h"
#include "pad_text.h"
#include "rpc_handler.h"
#include "tool_os.h"
#include "watched_call.h"

namespace orveka::signpad {
namespace {

using nlohmann::json;

std::string hexOf(const std::uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

// A call's outputs: in full for the client, and masked as signpad masks them for the log.
class Outputs {
 public:
  void add(const calls::Output& output) {
    json_[output.name] = calls::sentAsHex(output.kind) ? hexOf(output.bytes, output.size)
                                                       : padTextToUtf8(output.bytes, output.size);
    masked_.add(output.name, output.bytes, output.size, output.logged);
  }
  // Goes into the client's JSON alone: a value set here does not appear in the log line.
  void set(const std::string& name, json value) { json_[name] = std::move(value); }

  // Moves json_ away, so this must be the last use of the object.
  void into(bridge::CallOutcome& outcome) {
    outcome.outputs = std::move(json_);
    std::string line;
    // 64 hex digits are 32 bytes: a 32-byte value is still logged in full, one of 33 bytes becomes
    // "(33 bytes)". A field without hex is logged as shown.
    for (const FieldList::Field& field : masked_.fields()) {
      // Sign data and answers are long and say nothing to a reader of the log: their length.
      const std::string shown = field.hex && field.hex->size() > 64
                                    ? "(" + std::to_string(field.hex->size() / 2) + " bytes)"
                                    : field.shown;
      line += (line.empty() ? "" : ", ") + field.name + " " + shown;
    }
    outcome.maskedOutputs = line;
  }

 private:
  json json_ = json::object();
  FieldList masked_;
};

// The texts of the request for the pad, in code page 949; false names the parameter with a
// character the pad cannot show.
bool toPadTexts(calls::CallInputs& in, std::string* refused) {
  // Reads from a copy, because the result is written over the same string. The texts change in
  // place, so on a refusal some are already converted and the caller must drop the whole set.
  const auto convert = [](std::string& text) { return utf8ToPadText(std::string(text), &text); };
  if (!convert(in.text)) {
    *refused = "text";
    return false;
  }
  for (std::string& account : in.accounts) {
    if (!convert(account)) {
      *refused = "accounts";
      return false;
    }
  }
  for (std::string& arg : in.args) {
    if (!convert(arg)) {
      *refused = "args";
      return false;
    }
  }
  return true;
}

std::string scratchFile(const std::filesystem::path& folder, const char* stem) {
  return (folder / stem).string();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush pushes the buffered bytes out before the stream's state is tested. Without it a full
  // disk would show only when the stream closes, after the result was given.
  return static_cast<bool>(out.flush());
}

void removeFile(const std::string& path) {
  // The overload with an error code does not throw, so a file that is already gone or cannot be
  // removed does not end the call.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The signature's picture in every format there is, beside its outputs.
void addPicture(Outputs& out, const std::string& bmpFile) {
  SignatureData picture = lastSignature(bmpFile);
  // Removed only after lastSignature has returned, since that is given the file's path.
  removeFile(bmpFile);
  if (!picture.bmp.empty()) out.set("bmp", bridge::base64Encode(picture.bmp));
  if (!picture.png.empty()) out.set("png", bridge::base64Encode(picture.png));
  if (!picture.svg.empty()) out.set("svg", picture.svg);
  if (!picture.points.empty()) {
    // With exceptions off, text that is not JSON gives a discarded value, and the key is then left
    // out. The signature's other formats still reach the client.
    json points = json::parse(picture.points, nullptr, false);
    if (!points.is_discarded()) out.set("points", std::move(points));
  }
  if (!picture.evidence.empty()) {
    json evidence = json::parse(picture.evidence, nullptr, false);
    if (!evidence.is_discarded()) out.set("evidence", std::move(evidence));
  }
}

// The document digest a page sent with sign (checked there: 64 or 128 hex digits), bound to the
// call about to run on this thread.
bool bindDocumentDigest(const std::string& hex) {
  if (hex.empty()) return true;
  std::vector<std::uint8_t> digest;
  // Two digits make one byte: "0aff" gives 10 and 255. So 64 digits give 32 bytes, bound as
  // sha256, and 128 give 64 bytes, bound as sha512.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    digest.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return orveka_bind_document(digest.size() == 32 ? "sha256" : "sha512", digest.data(),
                              static_cast<int>(digest.size())) == ORVEKA_OK;
}

}  // namespace

std::filesystem::path makeScratchFolder(std::string* error) {
  std::array<std::uint8_t, 8> salt{};
  std::error_code failed;
  const std::filesystem::path base = std::filesystem::temp_directory_path(failed);
  if (failed || !randomBytes(salt.data(), salt.size())) {
    *error = "no temporary folder";
    return {};
  }
  // Eight random bytes make a suffix of 16 hex digits.
  std::filesystem::path folder = base / ("orveka-bridge-" + hexOf(salt.data(), salt.size()));
  // A new name, so that no folder someone else made in a shared temporary folder is taken.
  if (!std::filesystem::create_directory(folder, failed) || failed) {
    *error = "cannot make " + folder.string() + ": " + failed.message();
    return {};
  }
  // On POSIX, replace also clears the bits that the umask left to the group and others; adding the
  // owner's bits would keep them.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, failed);
  return folder;
}

LibraryPadCalls::LibraryPadCalls(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

std::string LibraryPadCalls::version() {
  return orveka_version();
}

// Passes on the library's answer; runCall reads 1 as a call that was cancelled.
int LibraryPadCalls::cancel() {
  return orveka_cancel();
}

bridge::CallOutcome LibraryPadCalls::run(const bridge::PadRequest& request,
                                         const bridge::EventSink& onEvent) {
  bridge::CallOutcome outcome;
  const calls::PadCall* row = calls::padCallForMethod(request.method);
  // A copy, since the conversion and the file paths below change it while the request is const.
  calls::CallInputs in = request.inputs;
  std::string refused = row == nullptr ? "method" : "export";
  // The null test must come first, as the later tests use the row. The texts are converted last,
  // once the method and its export are known.
  if (row == nullptr || (row->takes(calls::Input::EbExport) && in.ebExport == nullptr) ||
      !toPadTexts(in, &refused)) {
    outcome.function = request.method;
    outcome.result = bridge::kInvalidParams;
    outcome.errorLine = "\"" + refused + "\" has a character the pad cannot show (code page 949)";
    return outcome;
  }
  // Lives until the function returns, so it spans the library call below.
  const WatchedCall watched(onEvent, request.waitLimit);
  outcome.function = in.ebExport != nullptr ? in.ebExport->name : row->exportName;
  if (row->takes(calls::Input::DocumentDigest) && !bindDocumentDigest(in.documentDigest)) {
    outcome.result = bridge::kInvalidParams;
    outcome.errorLine = "the library binds no document (older than 0.4?)";
    return outcome;
  }
  // The names are fixed, so two calls that share a scratch folder must not overlap.
  if (row->takes(calls::Input::BmpFile)) in.bmpFile = scratchFile(scratch_, "sign.bmp");
  if (row->takes(calls::Input::Picture)) {
    in.pictureFile = scratchFile(scratch_, "picture.bmp");
    if (!writeFile(in.pictureFile, in.picture)) {
      outcome.result = ORVEKA_PORT_FAILED;
      outcome.errorLine = "cannot write the picture to " + in.pictureFile;
      return outcome;
    }
  }
  calls::Areas areas = row->newAreas();
  outcome.result = row->call(request.port, request.speed, false, in, areas);
  // Done whatever the result, so the customer's picture does not stay on the disk after a failed
  // call.
  if (!in.pictureFile.empty()) removeFile(in.pictureFile);
  Outputs out;
  for (const calls::Output& output : calls::outputsOf(*row, in, areas, outcome.result)) {
    out.add(output);
  }
  // Outputs holds strings of its own by now, so clearing the areas loses nothing the client needs.
  calls::wipe(areas);
  if (row->signature && outcome.result >= 0) {
    // A part that failed (a picture file not written) is the success's warning.
    outcome.errorLine = libraryErrorDetail();
    addPicture(out, in.bmpFile);
  }
  if (outcome.result < 0) {
    outcome.errorLine = libraryErrorDetail();
    outcome.reason = orveka_reason_name(orveka_last_reason());
  }
  // Comes after addPicture, which still adds to the JSON that is moved out here.
  out.into(outcome);
  return outcome;
}

}  // namespace orveka::signpad
