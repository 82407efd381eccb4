/*
 * Windows build of the signed-PDF calls: both fail at once with one shared message and leave every
 * other argument as it was. `error` is written without a check, so it has to point to a string.
 */
#include "pdf_update.h"

namespace orveka::evidence {
namespace {

constexpr const char* kNotHere =
    "signed PDFs need qpdf, which signpad.exe does not have: use signpad on Linux for now";

}  // namespace

bool signatureUpdate(const std::vector<std::uint8_t>&, const SignaturePlace&,
                     const std::vector<std::vector<RecordPoint>>&, const std::vector<std::uint8_t>&,
                     bool, std::vector<std::uint8_t>*, std::string* error, SignatureRoom*) {
  *error = kNotHere;
  return false;
}

std::optional<EmbeddedSignature> findSignature(const std::vector<std::uint8_t>&,
                                               std::string* error) {
  *error = kNotHere;
  return std::nullopt;
}

}  // namespace orveka::evidence
