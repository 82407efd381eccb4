#include "sim/pad_model.h"

namespace orveka::sim {

std::optional<PadModel> padModelNamed(std::string_view name) {
  if (name == "PDX-5000") return PadModel::Pdx5000;
  if (name == "PDX-5020") return PadModel::Pdx5020;
  if (name == "PDX-IMG") return PadModel::PdxImg;
  return std::nullopt;
}

std::string_view padModelName(PadModel model) {
  switch (model) {
    case PadModel::Pdx5000:
      return "PDX-5000";
    case PadModel::Pdx5020:
      return "PDX-5020";
    case PadModel::PdxImg:
      return "PDX-IMG";
  }
  return "";
}

}  // namespace orveka::sim
