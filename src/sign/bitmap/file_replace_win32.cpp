#include <windows.h>

#include "sign/bitmap/file_replace.h"

namespace orveka {

// The C library's rename refuses an existing target on Windows.
bool replaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace orveka
