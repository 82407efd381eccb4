/*
 * Two process-wide atomics hold the bound for coming waits and the bound that ran out, and the
 * latter is worded as seconds for the error line.
 */
#include "link/wait_limit.h"

#include <algorithm>
#include <atomic>

namespace orveka::waitLimit {
namespace {

std::atomic<int>& limit() {
  static std::atomic<int> value{0};
  return value;
}

// The limit that ran out, in milliseconds; 0: none did in this call.
std::atomic<int>& ranOutAt() {
  static std::atomic<int> value{0};
  return value;
}

}  // namespace

std::optional<int> set(int milliseconds) {
  if (milliseconds < 0) return std::nullopt;
  return limit().exchange(milliseconds);
}

std::uint32_t ms() {
  return static_cast<std::uint32_t>(limit().load());
}

void clearRanOut() {
  ranOutAt().store(0);
}

void noteRanOut(std::uint32_t limitMs) {
  // Zero stands for no time-out, so a zero bound is recorded as 1 ms.
  ranOutAt().store(static_cast<int>(std::max<std::uint32_t>(1, limitMs)));
}

bool ranOut() {
  return ranOutAt().load() != 0;
}

std::string ranOutText() {
  const int ms = ranOutAt().load();
  std::string seconds = std::to_string(ms / 1000);
  if (const int rest = ms % 1000; rest != 0) {
    // Adding 1000 keeps leading zeros: 1050 ms leaves rest 50, "1050" gives "050", trimmed to
    // "05", hence "1.05". A nonzero rest stops the trimming before the string empties.
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    seconds += "." + fraction;
  }
  return "the customer did not act within " + seconds + " s";
}

}  // namespace orveka::waitLimit
