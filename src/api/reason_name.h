#pragma once

namespace orveka {

// orveka_reason_name: the reason's name without its prefix, "UNKNOWN" for another value.
const char* reasonName(int reason);

}  // namespace orveka
