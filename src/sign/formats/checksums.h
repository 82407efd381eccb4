#pragma once

#include <cstddef>
#include <cstdint>

namespace orveka {

// CRC-32 as PNG chunks carry it (ISO 3309 polynomial, reflected, inverted). `running` carries
// on a checksum over several pieces: start from 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t running = 0);

// Adler-32 as a zlib stream ends with it (RFC 1950); starts from 1.
std::uint32_t adler32(const std::uint8_t* data, std::size_t size, std::uint32_t running = 1);

}  // namespace orveka
