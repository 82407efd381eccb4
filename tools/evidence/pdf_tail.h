#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orveka::evidence {

// The offset after the last "startxref" keyword of a PDF (where its newest cross-reference
// section starts), read from the file's last 1024 bytes: nullopt when there is none or it is no
// number below the file's size. Pure: takes any bytes.
std::optional<std::uint64_t> lastStartxref(const std::uint8_t* pdf, std::size_t size);

}  // namespace orveka::evidence
