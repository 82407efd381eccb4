#include "sim/pad_model.h"

#include <cstddef>

namespace orveka::sim {

// PadModel follows the order of the library's table of known models.
std::optional<PadModel> padModelNamed(std::string_view name) {
  const auto known = knownPadModels();
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (known[i].name == name) return static_cast<PadModel>(i);
  }
  return std::nullopt;
}

std::string_view padModelName(PadModel model) {
  const auto known = knownPadModels();
  const auto index = static_cast<std::size_t>(model);
  return index < known.size() ? known[index].name : std::string_view{};
}

}  // namespace orveka::sim
