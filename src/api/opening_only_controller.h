#pragma once

#include <cstdint>

#include "link/pad_link.h"

namespace orveka {

class SettingsStore;

// Stands in for a controller whose requests are not built yet: runs the common opening of a call
// (close, open: -1; device check where the family has one: -2), closes the link and refuses the
// request with -3.
class OpeningOnlyController {
 public:
  OpeningOnlyController(const SettingsStore& settings, bool checksDevice)
      : link(settings), checksDevice_(checksDevice) {}
  virtual ~OpeningOnlyController() = default;

  int run(std::uint32_t port, std::uint32_t baud);

  PadLink link;

 private:
  bool checksDevice_;
};

}  // namespace orveka
