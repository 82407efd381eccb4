// A registration file of the shared host's folder, as any user may have written it: a port of
// the range or nothing, and the port written back reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registration_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::uint16_t> port = orveka::bridge::registeredPort(text);
  if (!port) return 0;
  if (*port < orveka::bridge::kPointerPortMin || size > orveka::bridge::kRegistrationBytesMax) {
    std::abort();
  }
  if (orveka::bridge::registeredPort(orveka::bridge::registrationText(*port)) != port) std::abort();
  return 0;
}
