#pragma once

namespace orveka {

// True when `path` names no file yet or a plain file (not a link, folder, device or pipe), so
// that a new file may be renamed over it without changing what kind of thing the path is.
bool replaceableFile(const char* path);

// Renames `from` over `to` in one step, replacing an existing `to`; both lie in the same folder.
// True on success.
bool replaceFile(const char* from, const char* to);

}  // namespace orveka
