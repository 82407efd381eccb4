/*
 * Turns a reason code into its name by table lookup, so the order of the names must follow the
 * reason values.
 */
#include "api/reason_name.h"

#include <array>

#include "OrvekaSignPad.h"

namespace orveka {
namespace {

// Indexed by the reason's value.
constexpr std::array<const char*, ORVEKA_REASON_FILE_FAILED + 1> kNames = {
    "NONE",
    "BUSY",
    "PORT_NOT_FOUND",
    "PORT_IN_USE",
    "PORT_PERMISSION",
    "PORT_FAILED",
    "LINE_LOST",
    "NO_PAD",
    "PAD_REFUSED",
    "NO_ANSWER",
    "BAD_ANSWER",
    "CANCELLED_BY_CALLER",
    "CANCELLED_BY_OPERATOR",
    "CANCELLED_ON_PAD",
    "CUSTOMER_ABSENT",
    "NO_WINDOW",
    "NOT_CONFIGURED",
    "BAD_ARGUMENT",
    "FILE_FAILED",
};

}  // namespace

const char* reasonName(int reason) {
  // Negative values are refused before the cast below, which would turn them into huge indexes.
  if (reason < 0 || reason >= static_cast<int>(kNames.size())) return "UNKNOWN";
  return kNames[static_cast<std::size_t>(reason)];
}

}  // namespace orveka
