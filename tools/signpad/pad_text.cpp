/*
 * Passes the pad's bytes to the base code page 949 converter as a view, without copying them
 * first.
 */
#include "pad_text.h"

#include <span>

#include "base/cp949_text.h"

namespace orveka::signpad {

std::string padTextToUtf8(const std::uint8_t* bytes, std::size_t size) {
  return cp949ToUtf8(std::span<const std::uint8_t>(bytes, size));
}

}  // namespace orveka::signpad
