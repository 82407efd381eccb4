#include "library_error.h"

namespace orveka::signpad {

// The library keeps no error detail of its own yet; the result's meaning is all there is.
std::string libraryErrorDetail() {
  return {};
}

}  // namespace orveka::signpad
