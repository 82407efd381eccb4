#include "cards/qr_code_sender.h"

#include <cstring>

#include "cards/picture_file.h"

namespace orveka {
namespace {

// The picture's first bytes from the file; false when it cannot be opened or is no plain file
// (a folder, a pipe). A short read is no error: the rest stays zero.
bool readPicture(const char* path, std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  picture.fill(0);
  if (path == nullptr) return false;
  return readPlainFileStart(path, picture);
}

}  // namespace

void sendQrCode(PadLink& link, const std::uint8_t* prefix,
                const std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  std::array<std::uint8_t, 1 + QrCodeSender::kPrefixSize + QrCodeSender::kPictureSize> payload{};
  payload[0] = 0xC2;
  if (prefix != nullptr) std::memcpy(&payload[1], prefix, QrCodeSender::kPrefixSize);
  std::memcpy(&payload[1 + QrCodeSender::kPrefixSize], picture.data(), picture.size());
  link.retryCounter = 0;
  link.drainInput();
  link.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
}

int QrCodeSender::run(std::uint32_t port, std::uint32_t baud, const void* prefix,
                      const char* path) {
  // The file is read before the port is opened: a file that cannot be read costs the pad nothing.
  std::array<std::uint8_t, kPictureSize> picture{};
  if (!readPicture(path, picture)) return -1;
  link.close();
  if (link.open(port, baud) != LinkStatus::Ok) {
    link.close();
    return -1;
  }
  if (link.deviceCheck() != LinkStatus::Ok) {
    link.close();
    return -2;
  }
  sendQrCode(link, static_cast<const std::uint8_t*>(prefix), picture);
  link.close();
  return 0;
}

}  // namespace orveka
