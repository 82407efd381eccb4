#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/pad_link.h"

namespace orveka {

// Builds one request payload in a fixed area the size of the link's frame buffer. A caller's
// text that would not fit marks the payload as overflowed instead of being written past it; such
// a payload is never sent.
class PayloadBuilder {
 public:
  static constexpr std::size_t kCapacity = PadLink::kFrameBufferSize;

  void put(std::uint8_t byte) { put(&byte, 1); }
  // `count` bytes as they are; null stands for zero bytes.
  void put(const void* bytes, std::size_t count);
  // A free text without its terminator; null counts as empty. Reads no further than fits.
  void putText(const char* text);
  // A 16-byte display line field.
  void putDisplayField(const char* text);
  void putSeparator();
  // A display line field followed by the field separator.
  void putLine(const char* text) {
    putDisplayField(text);
    putSeparator();
  }

  bool overflowed() const { return overflowed_; }
  std::size_t size() const { return size_; }
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

}  // namespace orveka
