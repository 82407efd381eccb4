#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "pdf_signer.h"

namespace orveka::evidence {
namespace {

std::string openSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "OpenSSL gave no reason";
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

bool signPdf(std::vector<std::uint8_t>& file, std::size_t updateStart, const SignatureRoom& room,
             const std::string& p12File, const std::string& password, std::string* error) {
  const std::size_t contents = updateStart + room.contentsAt;
  const std::size_t after = contents + 2 + 2 * SignatureRoom::kContentsBytes;
  if (after > file.size()) {
    *error = "the signature's room is not in the file";
    return false;
  }
  char range[40];
  std::snprintf(range, sizeof range, "[0 %010zu %010zu %010zu]", contents, after,
                file.size() - after);
  std::memcpy(file.data() + updateStart + room.byteRangeAt, range, std::strlen(range));

  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* chain = nullptr;
  {
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(p12File.c_str(), "rb"),
                                                       BIO_free);
    PKCS12* p12 = in ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr;
    const bool parsed =
        p12 != nullptr && PKCS12_parse(p12, password.c_str(), &key, &cert, &chain) == 1;
    PKCS12_free(p12);
    if (!parsed || key == nullptr || cert == nullptr) {
      *error = p12File + ": no key and certificate (a wrong password?): " + openSslReason();
      EVP_PKEY_free(key);
      X509_free(cert);
      sk_X509_pop_free(chain, X509_free);
      return false;
    }
  }
  // Everything but the /Contents string itself, in the order of the file, streamed into the
  // signature's digest rather than copied: the file is held once.
  CMS_ContentInfo* cms = CMS_sign(cert, key, chain, nullptr,
                                  CMS_DETACHED | CMS_BINARY | CMS_CADES | CMS_PARTIAL | CMS_STREAM);
  BIO* digest = cms != nullptr ? CMS_dataInit(cms, nullptr) : nullptr;
  const bool hashed =
      digest != nullptr &&
      BIO_write(digest, file.data(), static_cast<int>(contents)) == static_cast<int>(contents) &&
      BIO_write(digest, file.data() + after, static_cast<int>(file.size() - after)) ==
          static_cast<int>(file.size() - after) &&
      CMS_dataFinal(cms, digest) == 1;
  BIO_free_all(digest);
  EVP_PKEY_free(key);
  X509_free(cert);
  sk_X509_pop_free(chain, X509_free);
  if (!hashed) {
    CMS_ContentInfo_free(cms);
    *error = "signing: " + openSslReason();
    return false;
  }
  unsigned char* der = nullptr;
  const int length = i2d_CMS_ContentInfo(cms, &der);
  CMS_ContentInfo_free(cms);
  if (length <= 0 || static_cast<std::size_t>(length) > SignatureRoom::kContentsBytes) {
    OPENSSL_free(der);
    *error = "the CMS signature does not fit its room";
    return false;
  }
  for (int i = 0; i < length; ++i) {
    file[contents + 1 + 2 * static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>("0123456789abcdef"[der[i] >> 4]);
    file[contents + 2 + 2 * static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>("0123456789abcdef"[der[i] & 15]);
  }
  OPENSSL_free(der);
  return true;
}

bool verifyPdfSignature(const std::vector<std::uint8_t>& file,
                        const std::vector<long long>& byteRange, const std::string& signature,
                        std::string* signer, std::string* error) {
  const auto size = static_cast<long long>(file.size());
  if (byteRange.size() != 4 || byteRange[0] != 0 || byteRange[1] < 0 ||
      byteRange[2] < byteRange[1] || byteRange[3] < 0 || byteRange[2] + byteRange[3] != size) {
    *error = "the PDF signature does not cover the whole file";
    return false;
  }
  std::vector<std::uint8_t> covered(file.begin(), file.begin() + byteRange[1]);
  covered.insert(covered.end(), file.begin() + byteRange[2], file.end());
  const auto* der = reinterpret_cast<const unsigned char*>(signature.data());
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &der, static_cast<long>(signature.size()));
  if (cms == nullptr) {
    *error = "the PDF signature is no CMS signature";
    return false;
  }
  const std::unique_ptr<BIO, decltype(&BIO_free)> data(
      BIO_new_mem_buf(covered.data(), static_cast<int>(covered.size())), BIO_free);
  const bool valid = CMS_verify(cms, nullptr, nullptr, data.get(), nullptr,
                                CMS_DETACHED | CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
  if (valid) {
    STACK_OF(X509)* signers = CMS_get0_signers(cms);
    if (signers != nullptr && sk_X509_num(signers) > 0) {
      char name[256] = {};
      X509_NAME_oneline(X509_get_subject_name(sk_X509_value(signers, 0)), name, sizeof name);
      *signer = name;
    }
    sk_X509_free(signers);
  } else {
    *error = "the PDF signature is not the file's: " + openSslReason();
  }
  CMS_ContentInfo_free(cms);
  return valid;
}

}  // namespace orveka::evidence
