#pragma once

#include <cstddef>
#include <cstdint>

namespace orveka::signpad {

// `size` bytes from the system's secure random source; false when it gives none.
bool randomBytes(std::uint8_t* out, std::size_t size);

}  // namespace orveka::signpad
