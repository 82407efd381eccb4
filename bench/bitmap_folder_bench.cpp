// Figures for the BMP write of a signature in the caller's folder, empty and beside 100,000 and
// 1,000,000 other files: the write looks only at names derived from the file's own, so its time
// stays the same whatever the folder holds. The folder is made once, under $TMPDIR (or /tmp).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWrites = 40;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Adds files named like a busy store's signatures until the folder holds `count` of them.
bool fillTo(const std::string& folder, int& made, int count) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  char name[64];
  for (; made < count; ++made) {
    std::snprintf(name, sizeof name, "receipt-%07d.bmp", made);
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
  ::close(dirFd);
  return made == count;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/orveka-bitmap-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string path = folder + "/sign.bmp";
  orveka::SignRowImage striped;
  for (std::size_t i = 0; i < striped.size(); ++i) striped[i] = static_cast<std::uint8_t>(i);

  std::printf(
      "BMP write of a signature (%d writes each, with the file's and folder's flushes), "
      "in %s\n",
      kWrites, folder.c_str());
  std::printf("%12s %12s %12s %12s\n", "files beside", "median ms", "max ms", "fill s");
  int made = 0;
  int status = 0;
  for (const int count : {0, 100'000, 1'000'000}) {
    const auto fillStart = Clock::now();
    if (!fillTo(folder, made, count)) {
      std::fprintf(stderr, "could only make %d files\n", made);
      status = 1;
      break;
    }
    const double fillSeconds = ms(Clock::now() - fillStart) / 1000;
    std::vector<double> times;
    for (int i = 0; i < kWrites; ++i) {
      const auto start = Clock::now();
      if (orveka::SignBitmapWriter::writeRowImage(striped, path.c_str()) != 0) status = 1;
      times.push_back(ms(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("%12d %12.3f %12.3f %12.1f\n", count, times[times.size() / 2], times.back(),
                fillSeconds);
  }
  std::printf("floor: the same median at every size (the write never lists the folder)\n");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
