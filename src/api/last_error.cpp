#include "api/last_error.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace orveka {
namespace {

// A fixed area per thread: nothing to free when a thread ends or the library is unloaded.
constexpr std::size_t kRoom = 2048;
thread_local char tLine[kRoom] = {};
thread_local std::size_t tLength = 0;
thread_local int tReason = ORVEKA_REASON_NONE;

// The longest start of `text` of at most `limit` bytes that does not split a UTF-8 character.
std::size_t characterBoundary(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

void publishLastError(std::string_view text, int reason) {
  tReason = reason;
  tLength = characterBoundary(text.data(), text.size(), kRoom - 1);
  std::memcpy(tLine, text.data(), tLength);
  tLine[tLength] = '\0';
}

int lastReason() {
  return tReason;
}

int copyLastError(char* text, int size) {
  if (text != nullptr && size > 0) {
    const std::size_t copied =
        characterBoundary(tLine, tLength, static_cast<std::size_t>(size) - 1);
    std::memcpy(text, tLine, copied);
    text[copied] = '\0';
  }
  return static_cast<int>(tLength);
}

}  // namespace orveka
