#pragma once

#include <cstddef>
#include <cstdint>

#include "base/file_replace_outcome.h"

namespace orveka {

// True when `path` names no file yet or a plain file (not a link, folder, device or pipe), so
// that a new file may be renamed over it without changing what kind of thing the path is.
bool replaceableFile(const char* path);

// Writes `bytes` to a temporary beside `path`, flushes it, renames it over `path` and flushes the
// folder, so a crash leaves the old file or the new one. A temporary that a killed writer of the
// same file left is removed first.
FileReplace replaceFileWith(const char* path, const std::uint8_t* bytes, std::size_t size);

// Writes `bytes` into the plain file at `path` itself (emptied first, made if missing) and
// flushes it: for when it cannot be replaced. A reader may see it half written meanwhile.
bool writeFileInPlace(const char* path, const std::uint8_t* bytes, std::size_t size);

}  // namespace orveka
