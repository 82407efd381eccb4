#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orveka {

// Reads the first bytes of a plain file into `out` (the rest left as it is); a shorter file is no
// error. False when `path` cannot be opened or is anything but a plain file (a pipe, a device, a
// folder): it is opened without waiting, so a pipe with no writer never holds the call.
bool readPlainFileStart(const char* path, std::span<std::uint8_t> out);

}  // namespace orveka
