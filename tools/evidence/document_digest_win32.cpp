#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>
#include <memory>

#include "document_digest.h"

namespace orveka::evidence {

std::optional<Sha256> sha256OfFile(const std::string& path, std::string* error) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) {
    *error = path + ": cannot be opened";
    return std::nullopt;
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    *error = "SHA-256 is not available";
    return std::nullopt;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  Sha256 digest{};
  bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  unsigned char piece[1 << 16];
  std::size_t got = 0;
  while (done && (got = std::fread(piece, 1, sizeof piece, file.get())) > 0) {
    done = BCRYPT_SUCCESS(BCryptHashData(hash, piece, static_cast<ULONG>(got), 0));
  }
  done =
      done && std::ferror(file.get()) == 0 &&
      BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  return digest;
}

Sha256 sha256Of(const std::uint8_t* data, std::size_t size) {
  Sha256 digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return digest;
  }
  BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(data), static_cast<ULONG>(size),
             digest.data(), static_cast<ULONG>(digest.size()));
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

}  // namespace orveka::evidence
