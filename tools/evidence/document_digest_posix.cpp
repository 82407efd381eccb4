#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "document_digest.h"

namespace orveka::evidence {

std::optional<Sha256> sha256OfFile(const std::string& path, std::string* error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    *error = "SHA-256 is not available";
    return std::nullopt;
  }
  // In pieces: a document may be larger than is worth holding in memory.
  unsigned char piece[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
    EVP_DigestUpdate(context.get(), piece, got);
  }
  if (std::ferror(file.get()) != 0) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  Sha256 digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context.get(), digest.data(), &size);
  return digest;
}

Sha256 sha256Of(const std::uint8_t* data, std::size_t size) {
  Sha256 digest{};
  unsigned int length = 0;
  EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

}  // namespace orveka::evidence
