/*
 * Collects what a command or a library call gave and prints it as text or JSON, with a matching
 * exit status. FieldList decides as a field is added what may be shown, so the printing code below
 * handles masked and open fields alike. A CallReport has a result when a call was made, and just a
 * summary otherwise. finish comes last: it explains a failure on standard error, writes the report
 * to standard output and returns the exit status. It must run on the thread that made the call,
 * because it asks the library for its last reason.
 */
#include "call_report.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "OrvekaSignPad.h"
#include "exit_status.h"
#include "library_error.h"
#include "pad_text.h"

namespace orveka::signpad {
namespace {

using Json = nlohmann::ordered_json;

// One list for the whole process, made at first use: warn fills it and the JSON report prints it,
// so warnings given before a report exists are in it too.
std::vector<std::string>& warnings() {
  static std::vector<std::string> list;
  return list;
}

std::string hexOf(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

bool isSignature(const std::string& function) {
  // rfind with position 0 tests the start of the name only. The test minds the case, so "SignTest"
  // has to be named by itself.
  return function.rfind("sign", 0) == 0 || function == "SignTest";
}

Json fieldsJson(const FieldList& list) {
  Json out = Json::object();
  for (const FieldList::Field& f : list.fields()) {
    Json value = Json::object();
    // Keys appear just for what the field holds. A masked field has no "hex", so its content
    // cannot slip out beside the stars.
    if (f.text) value["text"] = *f.text;
    if (f.hex) value["hex"] = *f.hex;
    if (f.masked) value["masked"] = true;
    if (f.byteCount) value["bytes"] = *f.byteCount;
    out[f.name] = value;
  }
  return out;
}

std::string fieldsText(const FieldList& list, const char* indent) {
  std::string out;
  for (const FieldList::Field& f : list.fields()) out += indent + f.name + ": " + f.shown + "\n";
  return out;
}

}  // namespace

const char* resultMeaning(int result, bool signature) {
  // Tested before the switch, since a positive result is a length for signatures alone: 5 from
  // another export is "unknown result".
  if (result > 0 && signature) return "signature captured (length of the sign data)";
  switch (result) {
    case 0:
      return signature ? "no sign data" : "done";
    case -1:
      return "the port cannot be opened or is in use";
    case -2:
      return "no pad answered the device check";
    case -3:
      return "the request was not accepted or was cancelled on the pad";
    case -4:
      return "no usable answer from the pad, or the amount was refused";
    case -5:
      return "cancelled on the PC";
    case -6:
      return "no pad model configured, or a key value is missing";
    default:
      return "unknown result";
  }
}

void FieldList::add(const std::string& name, const std::uint8_t* bytes, std::size_t size,
                    Kind kind) {
  Field field;
  field.name = name;
  // Bytes that may be revealed take the same path as plain hex; the masked branch below keeps
  // their count and nothing of their content.
  if (kind == Kind::Hex || (kind == Kind::MaskedBytes && reveal_)) {
    field.hex = hexOf(bytes, size);
    field.shown = *field.hex;
  } else if (kind == Kind::MaskedBytes) {
    field.masked = true;
    field.byteCount = size;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + string at -O3.
    field.shown =
        std::string("(").append(std::to_string(size)).append(" bytes, masked; --show prints them)");
  } else if (kind == Kind::SecretField) {
    // Read whole, a NUL in it too: the field has no terminator.
    if (reveal_) {
      field.text = padTextToUtf8(bytes, size);
      field.hex = hexOf(bytes, size);
    } else {
      // One star for each byte of the field, so its size can still be seen but not how much of it
      // is filled.
      field.text = std::string(size, '*');
      field.masked = true;
    }
    field.shown = *field.text;
  } else {
    // Text ends at the first NUL or at the end of the area, so an area filled to its last byte is
    // not read past.
    const std::size_t length = strnlen(reinterpret_cast<const char*>(bytes), size);
    if ((kind == Kind::Masked || kind == Kind::Secret) && !reveal_) {
      // A Masked text of more than 8 bytes keeps its last 4: "123456789012" becomes
      // "********9012". One of 8 bytes or fewer is starred whole, as 4 open characters would give
      // away too much of it. Secret keeps none.
      const std::size_t kept = kind == Kind::Masked && length > 8 ? 4 : 0;
      const std::string tail = padTextToUtf8(bytes + length - kept, kept);
      field.text = std::string(length - kept, '*') + tail;
      field.masked = true;
    } else {
      field.text = padTextToUtf8(bytes, length);
      field.hex = hexOf(bytes, length);
    }
    field.shown = *field.text;
  }
  fields_.push_back(std::move(field));
}

void FieldList::addText(const std::string& name, const char* text, std::size_t size, Kind kind) {
  add(name, reinterpret_cast<const std::uint8_t*>(text), size, kind);
}

void FieldList::addNote(const std::string& name, const std::string& value) {
  Field field;
  field.name = name;
  field.text = value;
  field.shown = value;
  fields_.push_back(std::move(field));
}

CallReport::CallReport(std::string command, std::string function, int result)
    : command_(std::move(command)), function_(std::move(function)), result_(result) {}

// Leaves result_ unset, which marks a report without a library call: the summary is then the given
// text.
CallReport CallReport::ofCommand(std::string command, std::string summary) {
  CallReport report;
  report.command_ = std::move(command);
  report.summary_ = std::move(summary);
  return report;
}

FieldList& CallReport::addItem() {
  return items_.emplace_back();
}

void CallReport::partFailed(int status, const std::string& warning) {
  // From here on this status wins over the call's own result in exitStatus, so a call that
  // succeeded can still end in a failure status.
  exitStatus_ = status;
  partFailure_ = warning;
  warn(warning);
}

int CallReport::exitStatus() const {
  return result_ && !partFailure_ ? exitForResult(*result_) : exitStatus_;
}

std::string CallReport::summary() const {
  if (!result_) return summary_;
  // For example "SignTest: -5 (cancelled on the PC)".
  return function_ + ": " + std::to_string(*result_) + " (" +
         resultMeaning(*result_, isSignature(function_)) + ")";
}

std::string CallReport::text() const {
  std::string out = summary() + "\n" + fieldsText(outputs_, "  ");
  for (const FieldList& item : items_) {
    std::string block = fieldsText(item, "    ");
    // The first field's indent of four becomes a dash of the same width, so the item's other lines
    // stay aligned. An item without fields gives an empty block, which is left as it is.
    if (block.size() >= 4) block.replace(0, 4, "  - ");
    out += block;
  }
  return out + preview_;
}

std::string CallReport::json(const std::optional<std::string>& error) const {
  Json out = Json::object();
  out["command"] = command_;
  // The keys are present in every report, null where no call was made, so a client need not test
  // for them.
  out["function"] = result_ ? Json(function_) : Json(nullptr);
  out["result"] = result_ ? Json(*result_) : Json(nullptr);
  out["meaning"] = result_ ? Json(resultMeaning(*result_, isSignature(function_))) : Json(nullptr);
  // Read on the thread that made the call, right after it, as the library keeps it.
  out["reason"] = result_ ? Json(orveka_reason_name(orveka_last_reason())) : Json(nullptr);
  out["summary"] = summary();
  out["exitStatus"] = exitStatus();
  out["error"] = error ? Json(*error) : Json(nullptr);
  out["warnings"] = warnings();
  out["outputs"] = fieldsJson(outputs_);
  Json items = Json::array();
  for (const FieldList& item : items_) items.push_back(fieldsJson(item));
  out["items"] = items;
  // Paths and settings are outside bytes too: anything that is not UTF-8 is replaced, so the
  // output always parses.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

void warn(const std::string& text) {
  std::fprintf(stderr, "signpad: warning: %s\n", text.c_str());
  warnings().push_back(text);
}

int finish(const CallReport& report, bool json) {
  // The order of the cases sets which failure is told: a failed part first, then the command's own
  // error, then a negative result.
  std::optional<std::string> error = report.error();
  if (report.partFailure()) {
    error = report.partFailure();  // said on stderr as its warning already
  } else if (error) {
    // Text already waiting for standard output goes out first, so that the two streams keep their
    // order on one screen.
    std::fflush(stdout);
    std::fprintf(stderr, "signpad: %s\n", error->c_str());
  } else if (report.isCall() && report.result() < 0) {
    // The one place a failed call is explained.
    error = std::string(resultMeaning(report.result(), isSignature(report.function())));
    const std::string detail = libraryErrorDetail();
    // The general meaning comes first, with the library's detail added when it has one. The JSON
    // report carries the same text as "error".
    if (!detail.empty()) *error += ": " + detail;
    std::fflush(stdout);
    std::fprintf(stderr, "signpad: %s returned %d (%s): %s\n", report.function().c_str(),
                 report.result(), orveka_reason_name(orveka_last_reason()), error->c_str());
  }
  // A command that could not do its work has nothing for stdout but its JSON.
  const bool failed = !report.isCall() && report.error();
  // With --json the report is printed after a failure too, so that a client has something to
  // parse.
  const std::string out = json ? report.json(error) : failed ? "" : report.text();
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return report.exitStatus();
}

}  // namespace orveka::signpad
