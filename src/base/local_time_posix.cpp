/*
 * Breaks the current time down with localtime_r into the caller's structure.
 */
#include "base/local_time.h"

namespace orveka {

bool localTimeNow(std::tm& out) {
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

}  // namespace orveka
