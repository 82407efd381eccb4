#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orveka::waitLimit {

// orveka_set_wait_limit: a bound on every wait for the customer or the operator (the windows and
// the sign data's wait). Per process; 0 is no bound. Each wait reads it as it begins.

// The previous limit; nothing, and nothing changed, for a negative one.
std::optional<int> set(int milliseconds);
std::uint32_t ms();

// The call's record that a wait ran out of its bound: the call then ends as cancelled, and its
// error line says why. Cleared as each call begins.
void clearRanOut();
// `limitMs`: the bound the wait had.
void noteRanOut(std::uint32_t limitMs);
bool ranOut();
// "the customer did not act within N s"
std::string ranOutText();

}  // namespace orveka::waitLimit
