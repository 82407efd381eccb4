#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orveka {

// What the library must know of each pad model, by its Sign-Model name (compared as a whole).
struct PadModelFacts {
  std::string_view name;
  std::uint8_t signStartCode;   // code::kSignStartPdx5000 or code::kSignStart
  bool sendsPointsTwice;        // each pen point as two frames, of which the second is kept
  bool pausesBeforeCheckReply;  // 200 ms between the device check and its reply
  bool pausesBeforeSignData;    // 300 ms between the sign-data request and its answer
  bool drawsSignDataOnPc;       // in sign-data mode "0" the PC builds the sign data
};

// The models the library tells apart.
std::span<const PadModelFacts> knownPadModels();
// The facts of a model; a name that is not known gets those of "any other model" (empty name).
const PadModelFacts& padModelFacts(std::string_view name);

}  // namespace orveka
