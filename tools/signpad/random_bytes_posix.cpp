/*
 * Fills the buffer from getrandom(), going on after a short read or an interrupting signal until
 * `size` bytes are there.
 */
#include <sys/random.h>

#include <cerrno>

#include "random_bytes.h"

namespace orveka::signpad {

bool randomBytes(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::getrandom(out + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace orveka::signpad
