#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/os.h"

namespace orveka {

bool localTimeNow(std::tm& out) {
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_s(&out, &now) == 0;
}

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

bool removePlainFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((attributes & notPlain) != 0) return true;
  return DeleteFileA(path) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The file takes the access rules of its folder (a user's own folders admit the user alone).
std::FILE* openPrivateFileToAppend(const std::string& path) {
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

std::string systemErrorText(int error) {
  char text[512] = {};
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD code = static_cast<DWORD>(error);
  // English first, as the caller's log line is; the system's own language where it has none.
  DWORD length = FormatMessageA(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                text, sizeof text, nullptr);
  if (length == 0) length = FormatMessageA(flags, nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error";
  return message + " (error " + std::to_string(error) + ")";
}

}  // namespace orveka
