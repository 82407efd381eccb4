/*
 * Tries the opening steps in order and stops at the first failure, closing the link before every
 * return.
 */
#include "api/opening_only_controller.h"

namespace orveka {

int OpeningOnlyController::run(std::uint32_t port, std::uint32_t baud) {
  link.close();
  if (link.open(port, baud) != LinkStatus::Ok) {
    link.close();
    return -1;
  }
  if (checksDevice_ && link.deviceCheck() != LinkStatus::Ok) {
    link.close();
    return -2;
  }
  link.close();
  return -3;
}

}  // namespace orveka
