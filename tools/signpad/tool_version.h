#pragma once

#include <string>

namespace orveka::signpad {

// The version of signpad and of the library it runs with.
std::string toolVersion();

}  // namespace orveka::signpad
