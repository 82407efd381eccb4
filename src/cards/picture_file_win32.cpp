#include <windows.h>

#include "cards/picture_file.h"

namespace orveka {

bool readPlainFileStart(const char* path, std::span<std::uint8_t> out) {
  const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A pipe or a device (a COM port, say) is no picture, and reading one could wait forever.
  bool ok = GetFileType(file) == FILE_TYPE_DISK;
  std::size_t done = 0;
  while (ok && done < out.size()) {
    DWORD got = 0;
    if (!ReadFile(file, out.data() + done, static_cast<DWORD>(out.size() - done), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    done += got;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace orveka
