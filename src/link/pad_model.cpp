#include "link/pad_model.h"

#include <array>

namespace orveka {
namespace {

constexpr std::array<PadModelFacts, 3> kKnownModels{{
    {"PDX-5000", 0xA7, false, false, false, false},
    {"PDX-5020", 0xA1, true, true, true, false},
    {"PDX-IMG", 0xA1, true, true, true, true},
}};

constexpr PadModelFacts kOtherModel{"", 0xA1, true, true, false, false};

}  // namespace

std::span<const PadModelFacts> knownPadModels() {
  return kKnownModels;
}

const PadModelFacts& padModelFacts(std::string_view name) {
  for (const PadModelFacts& facts : kKnownModels) {
    if (facts.name == name) return facts;
  }
  return kOtherModel;
}

}  // namespace orveka
