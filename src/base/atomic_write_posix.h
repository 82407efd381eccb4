#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <string_view>
#include "base/file_replace_outcome.h"

namespace orveka {

// How a writer names its temporaries in a folder, and how it finds the ones killed writers left.
struct TemporaryNames {
  // The temporary of `name` at the given attempt (0 .. attempts - 1).
  std::function<std::string(const std::string& name, unsigned attempt)> make;
  unsigned attempts = 16;
  // In a folder of the writer's own, the entries that are its temporaries: the folder is listed
  // for them. Left empty for a folder of the caller's: only the names `make` gives for the file
  // are looked at, so that the cost does not grow with the folder.
  std::function<bool(std::string_view entry)> listed;
  // True when the unlocked file under such a name holds what this writer puts in its
  // temporaries; another program's file that happens to carry the name stays. Empty: all do.
  std::function<bool(int fd)> madeHere;
};

// Replaces `folder`/`name` by `bytes` in one step: an unnamed file in the folder (O_TMPFILE where
// the file system has it) is written and flushed, given a temporary name and renamed over the
// file, and the folder is flushed. The bytes are under a temporary name only between those last
// two steps, so a killed writer seldom leaves one, and every write first removes the temporaries
// that killed writers left (each writer holds a lock on its own, so a live one is never taken).
FileReplace atomicWrite(const std::string& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, mode_t mode,
                        const TemporaryNames& names);

// Removes the temporaries of `names` in `folder` that no live writer holds (`listed` ones).
void removeStaleTemporaries(const std::string& folder, const TemporaryNames& names);

}  // namespace orveka
