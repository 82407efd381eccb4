#include "cards/qr_code_sender.h"

#include <cstdio>
#include <cstring>

#include <cerrno>
#include <string>

#include "link/link_outcome.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

// The picture's first bytes from the file; false (the reason noted) when it cannot be opened.
// A short read is no error: the rest stays zero.
bool readPicture(const char* path, std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  picture.fill(0);
  if (path == nullptr) {
    report::noteFailure("no QR picture file was given");
    return false;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    report::noteFailure(std::string("the QR picture cannot be read: ") + path + ": " +
                        report::systemErrorText(errno));
    return false;
  }
  const std::size_t got = std::fread(picture.data(), 1, picture.size(), file);
  const bool failed = got < picture.size() && std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  // A file that cannot be read (a folder, say) is as good as missing.
  if (failed) {
    report::noteFailure(std::string("the QR picture cannot be read: ") + path + ": " +
                        report::systemErrorText(error));
  }
  return !failed;
}

}  // namespace

LinkStatus sendQrCode(PadLink& link, const std::uint8_t* prefix,
                      const std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  std::array<std::uint8_t, 1 + QrCodeSender::kPrefixSize + QrCodeSender::kPictureSize> payload{};
  payload[0] = 0xC2;
  if (prefix != nullptr) std::memcpy(&payload[1], prefix, QrCodeSender::kPrefixSize);
  std::memcpy(&payload[1 + QrCodeSender::kPrefixSize], picture.data(), picture.size());
  link.retryCounter = 0;
  link.drainInput();
  return link.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
}

int QrCodeSender::run(std::uint32_t port, std::uint32_t baud, const void* prefix,
                      const char* path) {
  link.close();
  if (link.open(port, baud) != LinkStatus::Ok) {
    link.close();
    return -1;
  }
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return stageResult(checked, ORVEKA_DEVICE_CHECK_FAILED);
  }
  std::array<std::uint8_t, kPictureSize> picture{};
  if (!readPicture(path, picture)) {
    link.close();
    return -1;
  }
  // The pad takes the picture without a word; only a port that failed says it did not.
  const LinkStatus sent = sendQrCode(link, static_cast<const std::uint8_t*>(prefix), picture);
  link.close();
  return sent == LinkStatus::Ok ? ORVEKA_OK : ORVEKA_PORT_FAILED;
}

}  // namespace orveka
