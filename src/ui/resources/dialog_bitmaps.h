#pragma once

#include <cstdint>
#include <span>

namespace orveka {

// The library's own bitmaps, as whole BMP files: 4001 the signature window's background, 4002 to
// 4008 the faces of its three buttons. Empty for an unknown id.
std::span<const std::uint8_t> dialogBitmap(int id);

}  // namespace orveka
