// The end of a PDF as signpad pdf sign reads it for the update's /Prev: any bytes give an offset
// inside the file or none, never a crash.
#include <cstdint>
#include <cstdlib>

#include "pdf_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto offset = orveka::evidence::lastStartxref(data, size);
  if (offset.has_value() && *offset >= size) std::abort();
  return 0;
}
