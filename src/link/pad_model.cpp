/*
 * Finds a model's facts by searching a small constant table, with a fallback entry that spares
 * callers a not-found case.
 */
#include "link/pad_model.h"

#include "base/pad_codes.h"

#include <array>

namespace orveka {
namespace {

constexpr std::array<PadModelFacts, 3> kKnownModels{{
    {"PDX-5000", code::kSignStartPdx5000, false, false, false, false},
    {"PDX-5020", code::kSignStart, true, true, true, false},
    {"PDX-IMG", code::kSignStart, true, true, true, true},
}};

constexpr PadModelFacts kOtherModel{"", code::kSignStart, true, true, false, false};

}  // namespace

std::span<const PadModelFacts> knownPadModels() {
  return kKnownModels;
}

// The reference is to static constant data, so a holder such as PadPort may keep its address.
const PadModelFacts& padModelFacts(std::string_view name) {
  for (const PadModelFacts& facts : kKnownModels) {
    if (facts.name == name) return facts;
  }
  return kOtherModel;
}

}  // namespace orveka
