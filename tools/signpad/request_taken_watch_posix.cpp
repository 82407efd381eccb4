#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>

#include "request_taken_watch.h"

namespace orveka::signpad {
namespace {

// What the signal handler removes: copied in before it is installed, so that it only reads.
char gTraceFolder[PATH_MAX];
char gTraceFile[PATH_MAX];
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP};
struct sigaction gEarlier[sizeof kTerminationSignals / sizeof kTerminationSignals[0]];
bool gInstalled[sizeof kTerminationSignals / sizeof kTerminationSignals[0]];

// Async-signal-safe: unlink, rmdir, then the signal again with its default action, which ends
// the process as it would have ended without the trace.
void removeTraceAndEnd(int number) {
  ::unlink(gTraceFile);
  ::rmdir(gTraceFolder);
  ::signal(number, SIG_DFL);
  ::raise(number);
}

}  // namespace

void removeOnTerminationSignals(const std::filesystem::path& folder,
                                const std::filesystem::path& file) {
  if (folder.native().size() >= sizeof gTraceFolder || file.native().size() >= sizeof gTraceFile) {
    return;
  }
  std::memcpy(gTraceFolder, folder.c_str(), folder.native().size() + 1);
  std::memcpy(gTraceFile, file.c_str(), file.native().size() + 1);
  for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    struct sigaction earlier {};
    gInstalled[i] = false;
    // nohup's SIGHUP, say, stays ignored; a handler of the program's own is not replaced.
    if (::sigaction(kTerminationSignals[i], nullptr, &earlier) != 0 ||
        earlier.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction removal {};
    removal.sa_handler = removeTraceAndEnd;
    sigemptyset(&removal.sa_mask);
    gInstalled[i] = ::sigaction(kTerminationSignals[i], &removal, &gEarlier[i]) == 0;
  }
}

void keepOnTerminationSignals() {
  for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
    if (gInstalled[i]) ::sigaction(kTerminationSignals[i], &gEarlier[i], nullptr);
    gInstalled[i] = false;
  }
}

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
