#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_backend.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_images.h"

namespace orveka::sim {

using Bytes = std::vector<std::uint8_t>;

// The sign data answer (code::kSignData) for `picture`: serial number (16 bytes), big-endian length
// L, the picture compressed and encrypted as the pad does it (DES under the working key derived for
// the library's decryption), then, when `withTrailer`, one separator byte and the 32-byte trailer.
// Without trailer the frame ends right after the sign data. `keys` holds Sign-Key and
// Sign-MasterKey; without usable keys the sign data is empty (L = 0).
Bytes signDataAnswer(const SignPageImage& picture, const std::string& serialNumber,
                     bool withTrailer, const SettingsBackend& keys);

// The sign data cipher under the Sign-Key and Sign-MasterKey that `keys` holds (without keys when
// either is missing or malformed), loaded as the signature controller loads them.
SignDataCipher signDataCipher(const SettingsBackend& keys);

// The trailer the simulated pad sends: 32 bytes, not starting with ETX.
Bytes signTrailer();

// A settings backend holding only the two sign data key values, for a simulator given its
// keys directly.
class SignKeySettings final : public SettingsBackend {
 public:
  SignKeySettings(std::string signKey, std::string masterKey);
  ~SignKeySettings() override;
  ValueRead read(const char* name, std::span<std::uint8_t> buffer) const override;
  bool write(const char* name, std::span<const std::uint8_t> bytes) override;

 private:
  std::string signKey_;
  std::string masterKey_;
};

}  // namespace orveka::sim
