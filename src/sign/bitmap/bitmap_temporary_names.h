#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orveka {

// ".<file name>.<slot>.partial": the temporaries a BMP write makes beside its file. They derive
// from the file's own name, so the ones a killed writer left are found by name, never by listing
// the caller's folder; the slots let that many writers of the same file work at once.
inline constexpr unsigned kBitmapTemporarySlots = 4;
std::string bitmapTemporaryName(const std::string& fileName, unsigned slot);

// True for the contents of such a temporary as a writer leaves it, whole or cut short: at most
// one BMP file, starting as every one of ours does. `start` holds the first bytes of a file of
// `size` bytes (at most a header's worth). Another program's file under the name stays.
bool holdsBitmapTemporary(std::span<const std::uint8_t> start, std::uint64_t size);
inline constexpr std::size_t kBitmapTemporaryCheckedBytes = 62;

}  // namespace orveka
