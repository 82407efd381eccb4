#pragma once

#include <ctime>

namespace orveka {

// The current local time broken down, by the platform's thread-safe conversion; false when the
// clock cannot be read.
bool localTimeNow(std::tm& out);

}  // namespace orveka
