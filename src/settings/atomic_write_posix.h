#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orveka {

// How a writer names its temporaries in a folder, and how it knows one of its own again.
struct TemporaryNames {
  std::function<std::string(const std::string& name)> make;
  std::function<bool(std::string_view entry)> ours;
};

enum class AtomicWrite {
  Written,      // the new bytes are the file, flushed to disk with the folder
  NoTemporary,  // no file can be made in the folder; nothing changed
  Failed,       // a write, flush or rename failed; the file holds what it held
};

// Replaces `folder`/`name` by `bytes` in one step: an unnamed file in the folder (O_TMPFILE where
// the file system has it) is written and flushed, given a temporary name and renamed over the
// file, and the folder is flushed. The bytes are under a temporary name only between those last
// two steps, so a killed writer seldom leaves one, and every write first removes the temporaries
// that killed writers left (each writer holds a lock on its own, so a live one is never taken).
AtomicWrite atomicWrite(const std::string& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, mode_t mode,
                        const TemporaryNames& names);

// Removes the temporaries of `names` in `folder` that no live writer holds.
void removeStaleTemporaries(const std::string& folder, const TemporaryNames& names);

}  // namespace orveka
