// signpad pdf sign's own work on a 20-page, 5 MB form, the signature itself aside: reading the
// document, the stamp with 600 points, the embedded record and the update. Prints the time per
// update and the process's peak memory against the file's size.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf_update.h"
#include "support/pdf_form.h"

int main() {
  using namespace orveka;
  const std::string form = test::pdfForm(20, 250 * 1024);
  const std::vector<std::uint8_t> pdf(form.begin(), form.end());
  std::vector<std::vector<evidence::RecordPoint>> strokes(6);
  for (std::size_t i = 0; i < 600; ++i) {
    strokes[i / 100].push_back({static_cast<int>(i % 128), static_cast<int>(i * 7 % 64),
                                static_cast<std::uint32_t>(i * 5)});
  }
  const std::vector<std::uint8_t> record(24 * 1024, 'r');
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  std::vector<double> ms;
  std::size_t added = 0;
  for (int run = 0; run < 7; ++run) {
    std::vector<std::uint8_t> update;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!evidence::signatureUpdate(pdf, {7, 300, 100, 200, 80}, strokes, record, false, &update,
                                   &error)) {
      std::fprintf(stderr, "pdf_sign_bench: %s\n", error.c_str());
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    added = update.size();
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::sort(ms.begin(), ms.end());
  std::printf(
      "pdf sign on a 20-page form of %.1f MB: median %.1f ms, fastest %.1f ms per update "
      "(%zu bytes added)\n",
      static_cast<double>(pdf.size()) / 1e6, ms[ms.size() / 2], ms.front(), added);
  std::printf(
      "peak memory: %.1f MB in all (%.1f MB before the first update, the form held "
      "twice); %.2f times the file's size added by the updates\n",
      static_cast<double>(after.ru_maxrss) / 1024, static_cast<double>(before.ru_maxrss) / 1024,
      static_cast<double>(after.ru_maxrss - before.ru_maxrss) * 1024 /
          static_cast<double>(pdf.size()));
  return 0;
}
