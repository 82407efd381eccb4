#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orveka {

// Builds one JSON text, value by value, for what the library hands out as JSON. Commas and
// nesting are kept here; the caller names each member before its value inside an object.
// Strings are UTF-8: a byte that does not belong to a well-formed UTF-8 sequence is written as
// U+FFFD, so the text always parses, whatever a device or a setting held.
class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The member name of the next value (inside an object only).
  void key(std::string_view name);
  void string(std::string_view text);
  void number(std::int64_t value);
  void boolean(bool value);
  void null();

  const std::string& text() const { return out_; }

 private:
  void beforeValue();
  void quoted(std::string_view text);

  std::string out_;
  bool needComma_ = false;
};

}  // namespace orveka
