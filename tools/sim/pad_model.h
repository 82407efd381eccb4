#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "link/pad_model.h"

namespace orveka::sim {

// The pad models the library tells apart by their Sign-Model name, in the order of its table.
enum class PadModel { Pdx5000, Pdx5020, PdxImg };

std::optional<PadModel> padModelNamed(std::string_view name);
std::string_view padModelName(PadModel model);

// What the pad does differs by model as the library's table of pad models says: the PDX-5000
// starts a signature on code::kSignStartPdx5000 and reports each pen point once (code::kPen); the
// other models start on code::kSignStart and report each point twice, code::kPenAlt then
// code::kPen, of which the library keeps the second.
inline bool sendsPointTwice(PadModel model) {
  return padModelFacts(padModelName(model)).sendsPointsTwice;
}
inline std::uint8_t signStartCode(PadModel model) {
  return padModelFacts(padModelName(model)).signStartCode;
}

}  // namespace orveka::sim
