#include "call_report.h"

#include <cstdio>
#include <cstring>

#include "OrvekaSignPad.h"

namespace orveka::signpad {
namespace {

std::string hexOf(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += pair;
  }
  return out;
}

std::string jsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

const char* resultMeaning(int result, bool signature) {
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

void CallReport::add(const std::string& name, const std::uint8_t* bytes, std::size_t size,
                     Kind kind) {
  if (kind == Kind::Hex) {
    fields_.push_back({name, hexOf(bytes, size), true});
    return;
  }
  const std::size_t length = strnlen(reinterpret_cast<const char*>(bytes), size);
  std::string value(reinterpret_cast<const char*>(bytes), length);
  if ((kind == Kind::Masked || kind == Kind::Secret) && !reveal_) {
    const std::size_t shown = kind == Kind::Masked && length > 8 ? 4 : 0;
    value = std::string(length - shown, '*') + value.substr(length - shown);
  }
  fields_.push_back({name, value, true});
}

void CallReport::addText(const std::string& name, const char* text, std::size_t size, Kind kind) {
  add(name, reinterpret_cast<const std::uint8_t*>(text), size, kind);
}

void CallReport::addNote(const std::string& name, const std::string& value) {
  fields_.push_back({name, value, true});
}

CallReport::CallReport(std::string function, int result)
    : function_(std::move(function)), result_(result) {
  char line[1024] = {};
  orveka_last_error(line, sizeof line);
  error_ = line;
}

std::string CallReport::text() const {
  std::string out =
      function_ + ": " + std::to_string(result_) + " (" +
      resultMeaning(result_, function_.rfind("sign", 0) == 0 || function_ == "SignTest") + ")\n";
  if (!error_.empty()) out += "  error: " + error_ + "\n";
  for (const Field& f : fields_) out += "  " + f.name + ": " + f.value + "\n";
  return out + preview_;
}

std::string CallReport::json() const {
  std::string out = "{\"function\":" + jsonQuoted(function_) +
                    ",\"result\":" + std::to_string(result_) + ",\"meaning\":" +
                    jsonQuoted(resultMeaning(
                        result_, function_.rfind("sign", 0) == 0 || function_ == "SignTest")) +
                    (error_.empty() ? "" : ",\"error\":" + jsonQuoted(error_)) + ",\"outputs\":{";
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i != 0) out += ",";
    out += jsonQuoted(fields_[i].name) + ":" + jsonQuoted(fields_[i].value);
  }
  return out + "}}\n";
}

}  // namespace orveka::signpad
