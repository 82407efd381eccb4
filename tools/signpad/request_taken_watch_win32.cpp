#include <windows.h>

#include <stdlib.h>

#include <string>
#include <system_error>

#include "request_taken_watch.h"

namespace orveka::signpad {
namespace {

bool reachableByAnsiName(const std::filesystem::path& name) {
  try {
    return std::filesystem::path(name.string()) == name;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// Windows sends no SIGTERM or SIGHUP from outside the process: nothing to catch.
void removeOnTerminationSignals(const std::filesystem::path&, const std::filesystem::path&) {}
void keepOnTerminationSignals() {}

bool makePrivateTraceFile(std::filesystem::path* folder, std::filesystem::path* file) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return false;
  // The user's temporary folder is the user's own; a new folder in it keeps its access.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        temp / ("signpad-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount() + attempt));
    if (!CreateDirectoryW(candidate.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    const std::filesystem::path name = candidate / "trace.txt";
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      RemoveDirectoryW(candidate.c_str());
      return false;
    }
    CloseHandle(handle);
    // The library opens the trace by its ANSI name: a folder that name cannot reach is no use.
    if (!reachableByAnsiName(name)) {
      DeleteFileW(name.c_str());
      RemoveDirectoryW(candidate.c_str());
      return false;
    }
    *folder = candidate;
    *file = name;
    return true;
  }
  return false;
}

void setTraceVariable(const std::filesystem::path& path) {
  // The library reads the variable from the same C runtime.
  _putenv_s("ORVEKA_TRACE", path.empty() ? "" : path.string().c_str());
}

}  // namespace orveka::signpad
