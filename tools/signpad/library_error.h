#pragma once

#include <string>

namespace orveka::signpad {

// What the library says about why its last call failed, for the error line after a failed
// result; empty when it says nothing.
std::string libraryErrorDetail();

}  // namespace orveka::signpad
