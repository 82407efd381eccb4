#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "request_taken_watch.h"

namespace orveka::signpad {

bool makePrivateTraceFile(std::filesystem::path* folder, std::filesystem::path* file) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return false;
  // mkdtemp makes the folder with mode 0700, mkstemp the file with 0600.
  std::string folderName = (temp / "signpad-XXXXXX").string();
  if (::mkdtemp(folderName.data()) == nullptr) return false;
  std::string fileName = folderName + "/trace-XXXXXX";
  const int fd = ::mkstemp(fileName.data());
  if (fd < 0) {
    ::rmdir(folderName.c_str());
    return false;
  }
  ::close(fd);
  *folder = folderName;
  *file = fileName;
  return true;
}

void setTraceVariable(const std::filesystem::path& path) {
  if (path.empty()) {
    ::unsetenv("ORVEKA_TRACE");
  } else {
    ::setenv("ORVEKA_TRACE", path.c_str(), 1);
  }
}

}  // namespace orveka::signpad
