#include "sign/bitmap/bitmap_temporary_names.h"

#include <algorithm>

#include "sign/bitmap/sign_bitmap_writer.h"

namespace orveka {

std::string bitmapTemporaryName(const std::string& fileName, unsigned slot) {
  return "." + fileName + "." + std::to_string(slot) + ".partial";
}

bool holdsBitmapTemporary(std::span<const std::uint8_t> start, std::uint64_t size) {
  // Every file of ours has the same headers and colour table: only the pixels differ.
  static const auto header = SignBitmapWriter::fileBytes(SignRowImage{});
  static_assert(kBitmapTemporaryCheckedBytes == SignBitmapWriter::kPixelOffset);
  if (size > SignBitmapWriter::kFileBytes) return false;
  const auto checked =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kBitmapTemporaryCheckedBytes));
  return start.size() >= checked &&
         std::equal(start.begin(), start.begin() + checked, header.begin());
}

}  // namespace orveka
