#include "cards/local_clock.h"

#include <ctime>

#include "base/os.h"

namespace orveka {

// A clock that cannot be read leaves the digits empty (zero bytes) rather than made up.
std::array<char, 9> localDate() {
  std::array<char, 9> out{};
  std::tm parts{};
  if (localTimeNow(parts)) std::strftime(out.data(), out.size(), "%Y%m%d", &parts);
  return out;
}

std::array<char, 15> localDateTime() {
  std::array<char, 15> out{};
  std::tm parts{};
  if (localTimeNow(parts)) std::strftime(out.data(), out.size(), "%Y%m%d%H%M%S", &parts);
  return out;
}

}  // namespace orveka
