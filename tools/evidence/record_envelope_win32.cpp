/*
 * Windows build of sealing and opening records: both calls fail at once with one shared message,
 * leaving the output vector as it was. `error` must point to a string, as it is written unchecked.
 */
#include "record_envelope.h"

namespace orveka::evidence {
namespace {

constexpr const char* kNotHere =
    "sealing needs OpenSSL's CMS, which signpad.exe does not have yet: seal and open the record "
    "on Linux, or with any CMS tool (openssl cms)";

}  // namespace

bool sealRecord(const std::vector<std::uint8_t>&, const std::vector<std::string>&,
                std::vector<std::uint8_t>*, std::string* error) {
  *error = kNotHere;
  return false;
}

bool openRecord(const std::vector<std::uint8_t>&, const std::string&, std::vector<std::uint8_t>*,
                std::string* error) {
  *error = kNotHere;
  return false;
}

}  // namespace orveka::evidence
