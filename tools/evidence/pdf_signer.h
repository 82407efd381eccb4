#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf_update.h"

namespace orveka::evidence {

// Signs a whole signed-PDF file whose last update (starting at `updateStart`) left a
// SignatureRoom: its /ByteRange set to cover every byte but the /Contents hex string, which gets a
// detached CAdES CMS signature (SHA-256, the signing-certificate-v2 attribute: PAdES B-B) by the
// key and certificate of a PKCS#12 file. OpenSSL on Linux; signpad.exe says it cannot yet.
bool signPdf(std::vector<std::uint8_t>& file, std::size_t updateStart, const SignatureRoom& room,
             const std::string& p12File, const std::string& password, std::string* error);

// The PDF signature over `byteRange` (two ranges that together cover the whole file) checked
// against its CMS: true with `signer` set to the signing certificate's subject when the
// signature is the file's. The certificate is not checked against any trust store.
bool verifyPdfSignature(const std::vector<std::uint8_t>& file,
                        const std::vector<long long>& byteRange, const std::string& signature,
                        std::string* signer, std::string* error);

}  // namespace orveka::evidence
