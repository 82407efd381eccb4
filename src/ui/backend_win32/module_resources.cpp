#include "ui/backend_win32/module_resources.h"

#include <cstring>
#include <vector>

namespace orveka::ui::win32 {
namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Any address inside this module tells the loader which module we are.
const int kModuleAnchor = 0;

void putLe32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

HMODULE resourceModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&kModuleAnchor), &module);
  return module;
}

bool loadBitmapResource(int id, DibImage& image) {
  HMODULE module = resourceModule();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));  // RT_BITMAP
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const auto* packed = static_cast<const std::uint8_t*>(LockResource(loaded));
  if (packed == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  // A bitmap resource is a BMP file without its 14-byte file header; the header is put back so
  // the image reads it as it reads the files.
  BITMAPINFOHEADER header;
  std::memcpy(&header, packed, sizeof header);
  std::uint32_t colours = header.biClrUsed;
  if (colours == 0 && header.biBitCount <= 8) colours = 1u << header.biBitCount;
  const std::uint32_t pixelsAt =
      static_cast<std::uint32_t>(kFileHeaderSize) + header.biSize + colours * 4;
  std::vector<std::uint8_t> file(kFileHeaderSize + size, 0);
  file[0] = 'B';
  file[1] = 'M';
  putLe32(file.data() + 2, static_cast<std::uint32_t>(file.size()));
  putLe32(file.data() + 10, pixelsAt);
  std::memcpy(file.data() + kFileHeaderSize, packed, size);
  return image.loadBmp(file) != 0;
}

}  // namespace orveka::ui::win32
