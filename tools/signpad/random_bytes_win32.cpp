#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "random_bytes.h"

namespace orveka::signpad {

bool randomBytes(std::uint8_t* out, std::size_t size) {
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
         0;
}

}  // namespace orveka::signpad
