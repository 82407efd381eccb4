#include "sign/bitmap/bitmap_temporary_names.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace orveka {
namespace {

constexpr std::size_t kTagDigits = 16;

}  // namespace

std::string bitmapTemporaryName(const std::string& fileName) {
  static std::atomic<std::uint32_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  const std::uint64_t tag = seed + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1ULL);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx~", static_cast<unsigned long long>(tag));
  return fileName + suffix;
}

bool isBitmapTemporaryName(std::string_view entry) {
  // At least one character of the file's own name, the dot, the digits and the tilde.
  if (entry.size() < kTagDigits + 3 || entry.back() != '~') return false;
  const std::string_view tag = entry.substr(entry.size() - 1 - kTagDigits, kTagDigits);
  return entry[entry.size() - 2 - kTagDigits] == '.' &&
         std::all_of(tag.begin(), tag.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace orveka
