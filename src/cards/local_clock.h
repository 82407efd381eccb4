#pragma once

#include <array>

namespace orveka {

// The PC's local time, as some e-money requests carry it.
// "%Y%m%d": 8 digits and a terminator.
std::array<char, 9> localDate();
// "%Y%m%d%H%M%S": 14 digits and a terminator.
std::array<char, 15> localDateTime();

}  // namespace orveka
