// Evidence records as signpad evidence reads them from any file: any bytes give a view or a
// reason, never a crash, and a view's points are in the ranges the record allows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evidence_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto view = orveka::evidence::readEvidenceRecord(
      std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!view.has_value()) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (view->version != 1) std::abort();
  for (const auto& stroke : view->strokes) {
    if (stroke.empty()) std::abort();
    for (const auto& point : stroke) {
      if (point.x < 0 || point.x > 255 || point.y < 0 || point.y > 255) std::abort();
    }
  }
  return 0;
}
