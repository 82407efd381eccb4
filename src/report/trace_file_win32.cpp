#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "report/trace_file.h"

namespace orveka::report {

// The file takes the access rules of its folder (a user's own folders admit the user alone).
std::FILE* openTraceFile(const std::string& path) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which the check below then refuses; opening
  // a pipe that has no free instance fails at once.
  const HANDLE handle = CreateFileA(
      path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  constexpr DWORD kRefused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & kRefused) != 0 || info.nNumberOfLinks != 1) {
    CloseHandle(handle);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "ab");
  if (file == nullptr) _close(fd);  // closes the handle too
  return file;
}

}  // namespace orveka::report
