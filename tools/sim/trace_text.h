#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/recorded_frame.h"

namespace orveka::sim {

// The display lines a request carries, decoded to UTF-8 (empty for a request without any).
std::vector<std::string> displayLines(const std::vector<std::uint8_t>& payload);

// A frame for a person to read: the command named, display lines decoded, PIN fields, entries
// and card data masked, key fields never shown. The first line names the frame; further lines
// (display lines) follow it.
std::vector<std::string> describeFrame(const RecordedFrame& frame);

const char* codeName(std::uint8_t code);

}  // namespace orveka::sim
