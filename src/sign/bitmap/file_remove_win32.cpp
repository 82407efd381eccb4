/*
 * Deletes a path only when its attributes show no folder, device or reparse point; a file gone
 * before the delete counts as removed.
 */
#include <windows.h>

#include "sign/bitmap/file_remove.h"

namespace orveka {

bool removePlainFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((attributes & notPlain) != 0) return true;
  return DeleteFileA(path) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace orveka
