#include "cards/payload_builder.h"

#include <cstring>

#include "base/pad_codes.h"
#include "link/display_line.h"

namespace orveka {

void PayloadBuilder::put(const void* bytes, std::size_t count) {
  if (overflowed_ || count > kCapacity - size_) {
    overflowed_ = true;
    return;
  }
  if (bytes == nullptr) {
    std::memset(&bytes_[size_], 0, count);
  } else if (count != 0) {
    std::memcpy(&bytes_[size_], bytes, count);
  }
  size_ += count;
}

void PayloadBuilder::putText(const char* text) {
  if (text == nullptr) return;
  // Counted only as far as the room left (and one byte past it), never to a far-off terminator.
  const std::size_t room = overflowed_ ? 0 : kCapacity - size_;
  std::size_t length = 0;
  while (length <= room && text[length] != '\0') ++length;
  put(text, length);
}

void PayloadBuilder::putDisplayField(const char* text) {
  if (overflowed_ || kDisplayLineSize > kCapacity - size_) {
    overflowed_ = true;
    return;
  }
  putDisplayLine(&bytes_[size_], text);
  size_ += kDisplayLineSize;
}

void PayloadBuilder::putSeparator() {
  put(code::kFieldSeparator);
}

}  // namespace orveka
