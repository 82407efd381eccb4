#include "cards/qr_code_sender.h"

#include <cstdio>
#include <cstring>

#include "link/call_result.h"

namespace orveka {
namespace {

// The picture's first bytes from the file; false when it cannot be opened. A short read is no
// error: the rest stays zero.
bool readPicture(const char* path, std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  picture.fill(0);
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  const std::size_t got = std::fread(picture.data(), 1, picture.size(), file);
  const bool failed = got < picture.size() && std::ferror(file) != 0;
  std::fclose(file);
  // A file that cannot be read (a folder, say) is as good as missing.
  return !failed;
}

}  // namespace

void sendQrCode(PadLink& link, const std::uint8_t* prefix,
                const std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  std::array<std::uint8_t, 1 + QrCodeSender::kPrefixSize + QrCodeSender::kPictureSize> payload{};
  payload[0] = 0xC2;
  if (prefix != nullptr) std::memcpy(&payload[1], prefix, QrCodeSender::kPrefixSize);
  std::memcpy(&payload[1 + QrCodeSender::kPrefixSize], picture.data(), picture.size());
  link.drainInput();
  link.sendFrame(payload);
}

int QrCodeSender::run(std::uint32_t port, std::uint32_t baud, const void* prefix,
                      const char* path) {
  link.close();
  if (const LinkStatus opened = link.open(port, baud); opened != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::Open, opened);
  }
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  std::array<std::uint8_t, kPictureSize> picture{};
  if (!readPicture(path, picture)) {
    link.close();
    // A picture that cannot be read is reported as the port is: nothing reached the pad.
    return ORVEKA_PORT_FAILED;
  }
  sendQrCode(link, static_cast<const std::uint8_t*>(prefix), picture);
  link.close();
  return ORVEKA_OK;
}

}  // namespace orveka
