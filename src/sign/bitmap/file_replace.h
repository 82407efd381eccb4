#pragma once

#include <cstddef>
#include <cstdint>

namespace orveka {

// True when `path` names no file yet or a plain file (not a link, folder, device or pipe), so
// that a new file may be renamed over it without changing what kind of thing the path is.
bool replaceableFile(const char* path);

enum class FileReplace {
  Replaced,     // `path` holds the new bytes, flushed to disk
  NoTemporary,  // no file can be made beside `path`; nothing changed
  Failed,       // a write, flush or rename failed; `path` holds what it held
};

// Writes `bytes` to a temporary beside `path`, flushes it, renames it over `path` and flushes the
// folder, so a crash leaves the old file or the new one. Temporaries that killed writers left in
// the folder are removed first.
FileReplace replaceFileWith(const char* path, const std::uint8_t* bytes, std::size_t size);

}  // namespace orveka
