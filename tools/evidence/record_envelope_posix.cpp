// CMS AuthEnvelopedData by OpenSSL (3.0 and up).
// pem.h first: cms.h declares its PEM readers only when pem.h came before it.
#include <openssl/pem.h>
//
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

#include "record_envelope.h"

namespace orveka::evidence {
namespace {

// Makes a unique_ptr deleter from an OpenSSL free function given as a template argument, so that
// every early return below releases what it holds.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Cms = std::unique_ptr<CMS_ContentInfo, Freer<CMS_ContentInfo, CMS_ContentInfo_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;

// OpenSSL's own account of the last failure, for the message.
std::string openSslReason() {
  // Takes the oldest error in the queue, then empties the queue, so that leftovers do not turn up
  // as the reason for a later failure.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "OpenSSL gave no reason";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// The BIO reads the vector's memory in place, so `bytes` must outlive it and stay unchanged.
Bio memoryOf(const std::vector<std::uint8_t>& bytes) {
  return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// The memory belongs to the BIO and goes with it, hence the copy. An empty BIO gives an empty
// vector.
std::vector<std::uint8_t> bytesOf(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::vector<std::uint8_t>(data, data + (length > 0 ? length : 0));
}

// Reads the first certificate in the file. A null result means `error` is already set.
Cert readCertificate(const std::string& path, std::string* error) {
  const Bio file(BIO_new_file(path.c_str(), "rb"));
  if (!file) {
    *error = path + ": cannot be read";
    return nullptr;
  }
  Cert cert(PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr));
  if (!cert) *error = path + ": no PEM certificate (" + openSslReason() + ")";
  return cert;
}

// The recipient of one certificate: key transport under RSA-OAEP (SHA-256, MGF1 SHA-256) for RSA,
// OpenSSL's default key agreement (ECDH) for EC.
bool addRecipient(CMS_ContentInfo* cms, X509* cert, const std::string& path, std::string* error) {
  // Borrowed from the certificate: it must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(cert);
  if (key == nullptr) {
    *error = path + ": the certificate's key cannot be read";
    return false;
  }
  const bool rsa = EVP_PKEY_is_a(key, "RSA") == 1;
  if (!rsa && EVP_PKEY_is_a(key, "EC") != 1) {
    *error = path + ": only RSA and EC keys can receive a sealed record";
    return false;
  }
  // CMS_KEY_PARAM makes the recipient keep a key context that can be adjusted before the content
  // key is wrapped. Only the RSA branch below needs one.
  CMS_RecipientInfo* recipient =
      CMS_add1_recipient_cert(cms, cert, CMS_BINARY | (rsa ? CMS_KEY_PARAM : 0));
  if (recipient == nullptr) {
    *error = path + ": " + openSslReason();
    return false;
  }
  // Has to happen before CMS_final() wraps the key. Left alone, OpenSSL would use the older PKCS
  // #1 v1.5 padding for RSA.
  if (rsa) {
    EVP_PKEY_CTX* context = CMS_RecipientInfo_get0_pkey_ctx(recipient);
    if (context == nullptr || EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) <= 0) {
      *error = path + ": RSA-OAEP: " + openSslReason();
      return false;
    }
  }
  return true;
}

// Tries DER, then PEM. Each attempt gets its own BIO, since a failed one may already have consumed
// bytes.
Cms readEnvelope(const std::vector<std::uint8_t>& sealed) {
  {
    const Bio in = memoryOf(sealed);
    if (Cms cms{d2i_CMS_bio(in.get(), nullptr)}) return cms;
  }
  // Drops the DER attempt's errors, so that a failure reported by openRecord() comes from the PEM
  // attempt.
  ERR_clear_error();
  const Bio in = memoryOf(sealed);
  return Cms(PEM_read_bio_CMS(in.get(), nullptr, nullptr, nullptr));
}

}  // namespace

bool sealRecord(const std::vector<std::uint8_t>& record, const std::vector<std::string>& certFiles,
                std::vector<std::uint8_t>* sealed, std::string* error) {
  if (certFiles.empty()) {
    *error = "no recipient";
    return false;
  }
  const Cms cms(CMS_AuthEnvelopedData_create(EVP_aes_256_gcm()));
  if (!cms) {
    *error = "AES-256-GCM envelope: " + openSslReason();
    return false;
  }
  // One certificate that fails stops the whole sealing, so a record is not sealed to fewer owners
  // than asked for.
  for (const std::string& path : certFiles) {
    const Cert cert = readCertificate(path, error);
    if (!cert || !addRecipient(cms.get(), cert.get(), path, error)) return false;
  }
  // CMS_BINARY below keeps the record byte for byte; without it OpenSSL would treat it as text and
  // convert line endings.
  const Bio content = memoryOf(record);
  const Bio out(BIO_new(BIO_s_mem()));
  // The content goes inside the envelope, as openssl cms -encrypt puts it.
  if (CMS_set_detached(cms.get(), 0) != 1 ||
      CMS_final(cms.get(), content.get(), nullptr, CMS_BINARY) != 1 ||
      i2d_CMS_bio(out.get(), cms.get()) != 1) {
    *error = "sealing: " + openSslReason();
    return false;
  }
  *sealed = bytesOf(out.get());
  return true;
}

bool openRecord(const std::vector<std::uint8_t>& sealed, const std::string& keyFile,
                std::vector<std::uint8_t>* record, std::string* error) {
  const Cms cms = readEnvelope(sealed);
  if (!cms) {
    *error = "not a CMS message (DER or PEM): " + openSslReason();
    return false;
  }
  // Checked before the key file is opened, so a message of the wrong kind does not lead to a
  // password prompt.
  const int type = OBJ_obj2nid(CMS_get0_type(cms.get()));
  if (type != NID_id_smime_ct_authEnvelopedData && type != NID_pkcs7_enveloped) {
    *error = "the CMS message is not an enveloped one";
    return false;
  }
  Key key;
  {
    const Bio file(BIO_new_file(keyFile.c_str(), "rb"));
    if (!file) {
      *error = keyFile + ": cannot be read";
      return false;
    }
    key.reset(PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  }
  if (!key) {
    *error = keyFile + ": no PEM private key (" + openSslReason() + ")";
    return false;
  }
  // Decrypted bytes stay in this buffer until CMS_decrypt() succeeds, and `record` is assigned
  // only then: after a failure the caller's vector is unchanged.
  const Bio out(BIO_new(BIO_s_mem()));
  // Without the certificate every recipient is tried; a wrong key or a changed tag fails here.
  if (CMS_decrypt(cms.get(), key.get(), nullptr, nullptr, out.get(), CMS_BINARY) != 1) {
    *error = "cannot open: the key is no recipient's, or the message was changed (" +
             openSslReason() + ")";
    return false;
  }
  *record = bytesOf(out.get());
  return true;
}

}  // namespace orveka::evidence
