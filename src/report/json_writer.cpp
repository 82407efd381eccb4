/*
 * Appends JSON to one growing string, with a single flag deciding where commas go. Each value, and
 * each member name, first passes through beforeValue, which writes the comma owed by whatever came
 * before it. Names and string values then share quoted, which checks the text sequence by sequence
 * and escapes what JSON cannot hold raw. The order of calls is not checked, so the caller must
 * pair every begin with its end and follow each key with one value.
 */
#include "report/json_writer.h"

#include <cstdio>

namespace orveka {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none
// (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // These lead bytes narrow the second byte's range: ED A0 80 would decode to the surrogate
    // U+D800, so after ED nothing above 9F passes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void JsonWriter::beforeValue() {
  if (needComma_) out_ += ',';
  needComma_ = true;
}

void JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  needComma_ = false;
}

void JsonWriter::endObject() {
  out_ += '}';
  // No stack of levels is needed: a closed container is itself a finished value in its parent, so
  // the next sibling there needs a comma.
  needComma_ = true;
}

void JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  needComma_ = false;
}

void JsonWriter::endArray() {
  out_ += ']';
  needComma_ = true;
}

void JsonWriter::key(std::string_view name) {
  beforeValue();
  quoted(name);
  out_ += ':';
  // The value after the colon must not get a comma; its own beforeValue sets the flag again for
  // the next member.
  needComma_ = false;
}

void JsonWriter::string(std::string_view text) {
  beforeValue();
  quoted(text);
}

void JsonWriter::number(std::int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

void JsonWriter::quoted(std::string_view text) {
  out_ += '"';
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) {
      out_ += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is skipped, so E2 82 41 gives two replacement characters and keeps the 'A'.
      ++at;
      continue;
    }
    const char c = text[at];
    if (length > 1) {
      out_.append(text.substr(at, length));
    } else if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else if (c == '\n') {
      out_ += "\\n";
    } else if (c == '\t') {
      out_ += "\\t";
    } else if (c == '\r') {
      out_ += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
      out_ += escaped;
    } else {
      out_ += c;
    }
    at += length;
  }
  out_ += '"';
}

}  // namespace orveka
