/*
 * Windows build of PDF signing and verifying: both calls fail at once, touch no argument but
 * `error`, and write the reason there without checking it, so a caller must pass a real string.
 */
#include "pdf_signer.h"

namespace orveka::evidence {

bool signPdf(std::vector<std::uint8_t>&, std::size_t, const SignatureRoom&, const std::string&,
             const std::string&, std::string* error) {
  *error = "PDF signatures need OpenSSL's CMS, which signpad.exe does not have: Linux only for now";
  return false;
}

bool verifyPdfSignature(const std::vector<std::uint8_t>&, const std::vector<long long>&,
                        const std::string&, std::string*, std::string* error) {
  *error = "PDF signatures need OpenSSL's CMS, which signpad.exe does not have: Linux only for now";
  return false;
}

}  // namespace orveka::evidence
