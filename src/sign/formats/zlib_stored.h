#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orveka {

// `data` as a zlib stream (RFC 1950) of stored deflate blocks (RFC 1951, type 0): valid for
// every inflater, without a compressor in the library. The signature's pixels are 1 KB, so
// compression would save little.
std::vector<std::uint8_t> zlibStored(const std::uint8_t* data, std::size_t size);

}  // namespace orveka
