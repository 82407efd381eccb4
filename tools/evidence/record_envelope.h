#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orveka::evidence {

// An evidence record sealed to its owners: CMS AuthEnvelopedData (RFC 5083) in DER, the content
// under AES-256-GCM, its key wrapped for each recipient's certificate (RSA-OAEP with SHA-256 for
// an RSA key, ECDH key agreement for an EC key), so that any standard CMS tool opens it.
// On Linux by OpenSSL; signpad.exe has no CMS yet and says so.
//
// True with `sealed` set; false with `error` saying why (a certificate that cannot be read, a
// key type that cannot receive).
bool sealRecord(const std::vector<std::uint8_t>& record, const std::vector<std::string>& certFiles,
                std::vector<std::uint8_t>* sealed, std::string* error);
// The record inside `sealed` (DER or PEM), opened with the private key in `keyFile` (PEM; an
// encrypted one asks for its password on the terminal). False with `error` when the key is no
// recipient's, or the content or its tag was changed.
bool openRecord(const std::vector<std::uint8_t>& sealed, const std::string& keyFile,
                std::vector<std::uint8_t>* record, std::string* error);

}  // namespace orveka::evidence
