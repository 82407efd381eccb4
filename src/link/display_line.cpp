/*
 * Fills a fixed-size display field: "ABC" becomes three bytes and 13 NULs, and strnlen reads no
 * further than the field's size.
 */
#include "link/display_line.h"

#include <cstring>

namespace orveka {

void putDisplayLine(std::uint8_t* field, const char* text) {
  const std::size_t length = text == nullptr ? 0 : strnlen(text, kDisplayLineSize);
  if (length != 0) std::memcpy(field, text, length);
  std::memset(field + length, 0, kDisplayLineSize - length);
}

}  // namespace orveka
