#include "bridge_pad_calls.h"

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

#include "OrvekaSignPad.h"
#include "base/secure_wipe.h"
#include "base64.h"
#include "call_report.h"
#include "eb_exports.h"
#include "library_error.h"
#include "pad_text.h"
#include "random_bytes.h"
#include "rpc_handler.h"
#include "watched_call.h"

namespace orveka::signpad {
namespace {

using Kind = FieldList::Kind;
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
  void add(const std::string& name, const void* data, std::size_t size, Kind kind) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (kind == Kind::Hex || kind == Kind::MaskedBytes) {
      json_[name] = hexOf(bytes, size);
    } else {
      json_[name] = padTextToUtf8(bytes, size);
    }
    masked_.add(name, bytes, size, kind);
  }
  void set(const std::string& name, json value) { json_[name] = std::move(value); }

  void into(bridge::CallOutcome& outcome) {
    outcome.outputs = std::move(json_);
    std::string line;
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

const std::string& textOf(const bridge::PadRequest& request, const std::string& name) {
  static const std::string kNone;
  const auto it = request.texts.find(name);
  return it == request.texts.end() ? kNone : it->second;
}

// A text of the request for the pad, in code page 949, in an area of at least `area` bytes
// (NUL-filled), so that an export reading a fixed-size field never reads past it.
bool padText(const bridge::PadRequest& request, const std::string& name, std::size_t area,
             std::string* out) {
  if (!utf8ToPadText(textOf(request, name), out)) return false;
  if (out->size() < area) out->resize(area, '\0');
  return true;
}

std::string scratchFile(const std::filesystem::path& folder, const char* stem) {
  return (folder / stem).string();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

void removeFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// The signature's outputs: the sign data and the picture in every format there is.
void addSignature(Outputs& out, int result, const char* serial, const std::uint8_t* data,
                  const std::uint8_t* trailer, const std::string& bmpFile) {
  out.add("serial", serial, 16, Kind::PadText);
  out.add("signData", data, static_cast<std::size_t>(result), Kind::Hex);
  out.add("trailer", trailer, 32, Kind::Hex);
  SignatureData picture = lastSignature(bmpFile);
  removeFile(bmpFile);
  if (!picture.bmp.empty()) out.set("bmp", bridge::base64Encode(picture.bmp));
  if (!picture.png.empty()) out.set("png", bridge::base64Encode(picture.png));
  if (!picture.svg.empty()) out.set("svg", picture.svg);
  if (!picture.points.empty()) {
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
bool bindDocumentDigest(const bridge::PadRequest& request) {
  const auto found = request.texts.find("documentDigest");
  if (found == request.texts.end()) return true;
  std::vector<std::uint8_t> digest;
  for (std::size_t i = 0; i + 1 < found->second.size(); i += 2) {
    digest.push_back(static_cast<std::uint8_t>(std::stoi(found->second.substr(i, 2), nullptr, 16)));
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
  std::filesystem::path folder = base / ("orveka-bridge-" + hexOf(salt.data(), salt.size()));
  // A new name, so that no folder someone else made in a shared temporary folder is taken.
  if (!std::filesystem::create_directory(folder, failed) || failed) {
    *error = "cannot make " + folder.string() + ": " + failed.message();
    return {};
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, failed);
  return folder;
}

LibraryPadCalls::LibraryPadCalls(std::filesystem::path scratch) : scratch_(std::move(scratch)) {}

std::string LibraryPadCalls::version() {
  return orveka_version();
}

int LibraryPadCalls::cancel() {
  return orveka_cancel();
}

bridge::CallOutcome LibraryPadCalls::run(const bridge::PadRequest& request,
                                         const bridge::EventSink& onEvent) {
  bridge::CallOutcome outcome;
  Outputs out;
  const unsigned port = static_cast<unsigned>(request.port);
  const unsigned speed = static_cast<unsigned>(request.speed);
  const std::string& method = request.method;
  const auto refuseText = [&](const std::string& name) {
    outcome.function = method;
    outcome.result = bridge::kInvalidParams;
    outcome.errorLine = "\"" + name + "\" has a character the pad cannot show (code page 949)";
    return outcome;
  };
  const WatchedCall watched(onEvent, request.waitLimit);
  if (method == "sign") {
    char serial[17] = {};
    std::array<std::uint8_t, 1536> data{};
    std::array<std::uint8_t, 32> trailer{};
    const std::string bmpFile = scratchFile(scratch_, "sign.bmp");
    outcome.function = "sign_call";
    if (!bindDocumentDigest(request)) {
      outcome.result = bridge::kInvalidParams;
      outcome.errorLine = "the library binds no document (older than 0.4?)";
      return outcome;
    }
    outcome.result = sign_call(request.port, request.speed, textOf(request, "amount").c_str(),
                               serial, data.data(), trailer.data(), bmpFile.c_str());
    if (outcome.result >= 0) {
      outcome.errorLine = libraryErrorDetail();
      addSignature(out, outcome.result, serial, data.data(), trailer.data(), bmpFile);
    }
  } else if (method == "keypad") {
    std::array<char, 41> number{};
    outcome.function = "keypad_call";
    outcome.result = keypad_call(port, speed, number.data());
    // The customer's number (a phone or member number) is the client's, not the log's.
    if (outcome.result == 0) out.add("number", number.data(), 40, Kind::Secret);
  } else if (method == "pin") {
    std::string text;
    if (!padText(request, "text", 0, &text)) return refuseText("text");
    std::array<char, 17> field{};
    outcome.function = "pin_call";
    outcome.result = pin_call(text.c_str(), port, speed, field.data());
    if (outcome.result == 0) out.add("pinField", field.data(), 16, Kind::MaskedBytes);
    secureWipe(field.data(), field.size());
  } else if (method == "keypadPin" || method == "password") {
    std::array<char, 41> password{};
    outcome.function = "keypadpin_call";
    outcome.result = keypadpin_call(port, speed, password.data());
    if (outcome.result == 0) out.add("password", password.data(), 40, Kind::Secret);
    secureWipe(password.data(), password.size());
  } else if (method == "rf") {
    std::array<char, 2> extra{};
    std::array<char, 41> card{};
    outcome.function = "rf_call";
    outcome.result =
        rf_call(port, speed, textOf(request, "amount").c_str(), extra.data(), card.data());
    if (outcome.result == 0) {
      out.add("extra", extra.data(), 1, Kind::Hex);
      out.add("card", card.data(), 40, Kind::Masked);
    }
    secureWipe(card.data(), card.size());
  } else if (method == "qr") {
    const std::string file = scratchFile(scratch_, "picture.bmp");
    outcome.function = "qrcode_call";
    if (!writeFile(file, textOf(request, "picture"))) {
      outcome.result = ORVEKA_PORT_FAILED;
      outcome.errorLine = "cannot write the picture to " + file;
      return outcome;
    }
    std::string prefix = textOf(request, "prefix");
    prefix.resize(4, '\0');
    outcome.result = qrcode_call(port, speed, prefix.data(), file.c_str());
    removeFile(file);
  } else if (method == "cashic") {
    std::array<std::string, 10> accounts;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      if (!padText(request, "account" + std::to_string(i), 0, &accounts[i])) {
        return refuseText("accounts");
      }
    }
    std::string tail = textOf(request, "tail");
    tail.resize(4, '\0');
    std::array<char, 17> account{};
    outcome.function = "CashIC";
    outcome.result = CashIC(request.port, request.speed, accounts[0].c_str(), accounts[1].c_str(),
                            accounts[2].c_str(), accounts[3].c_str(), accounts[4].c_str(),
                            accounts[5].c_str(), accounts[6].c_str(), accounts[7].c_str(),
                            accounts[8].c_str(), accounts[9].c_str(), tail.c_str(), account.data());
    if (outcome.result == 0) out.add("account", account.data(), 16, Kind::Masked);
    secureWipe(account.data(), account.size());
  } else if (method == "eb") {
    const EbExport* chosen = ebExportNamed(textOf(request, "export"));
    if (chosen == nullptr) return refuseText("export");
    std::vector<std::string> args(chosen->arguments.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      // Fixed-size fields are read whole: each area is at least as long as the longest (20).
      if (!padText(request, "arg" + std::to_string(i), 64, &args[i])) return refuseText("args");
    }
    std::vector<char> answer(2048, '\0');
    char type[4] = {};
    outcome.function = chosen->name;
    outcome.result = chosen->call(request.port, request.speed, args, answer.data(), type);
    if (outcome.result == 0) {
      if (std::string(chosen->name) == "EbBeforeTransApp") out.add("type", type, 2, Kind::PadText);
      const std::size_t length = answerLength(answer);
      if (length != 0) {
        out.add("answer", answer.data(), length, chosen->cardData ? Kind::MaskedBytes : Kind::Hex);
      }
    }
    secureWipe(answer.data(), answer.size());
  } else {
    return refuseText("method");
  }
  if (outcome.result < 0) {
    outcome.errorLine = libraryErrorDetail();
    outcome.reason = orveka_reason_name(orveka_last_reason());
  }
  out.into(outcome);
  return outcome;
}

}  // namespace orveka::signpad
