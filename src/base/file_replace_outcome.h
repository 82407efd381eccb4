#pragma once

namespace orveka {

// How a file's replacement by new bytes ended, for every writer that replaces a file whole.
enum class FileReplace {
  Replaced,     // the file holds the new bytes, flushed to disk
  NoTemporary,  // no file can be made beside it; nothing changed
  NotReplaced,  // the folder refuses to let the file be replaced (another user's, in a shared
                // folder); nothing changed
  Failed,       // a write, flush or rename failed; the file holds what it held
};

}  // namespace orveka
