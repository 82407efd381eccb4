#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orveka {

// The longest COM<n> value read: a device path never comes near it.
inline constexpr std::size_t kPortValueMax = 4096;

// The device path held by a COM<n> value: its text up to the first NUL (a REG_SZ terminator),
// one trailing newline dropped. Nothing when no path is left.
std::optional<std::string> portDevicePath(std::span<const std::uint8_t> value);

}  // namespace orveka
