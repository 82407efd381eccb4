#include "cards/qr_code_sender.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/os.h"
#include "base/pad_codes.h"
#include "link/call_cancel.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

// The picture's first bytes from the file; false when it cannot be opened or is no plain file
// (a folder, a pipe). A short read is no error: the rest stays zero.
bool readPicture(const char* path, std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  picture.fill(0);
  if (path == nullptr) return false;
  errno = 0;
  if (readPlainFileStart(path, picture)) return true;
  const int error = errno;
  report::noteFailure(report::Reason::FileFailed,
                      std::string("the QR picture cannot be read: ") + path + ": " +
                          (error != 0 ? systemErrorText(error) : "not a plain file"));
  return false;
}

}  // namespace

LinkStatus sendQrCode(PadLink& link, const std::uint8_t* prefix,
                      const std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture) {
  std::array<std::uint8_t, 1 + QrCodeSender::kPrefixSize + QrCodeSender::kPictureSize> payload{};
  payload[0] = code::kQrPicture;
  if (prefix != nullptr) std::memcpy(&payload[1], prefix, QrCodeSender::kPrefixSize);
  std::memcpy(&payload[1 + QrCodeSender::kPrefixSize], picture.data(), picture.size());
  link.drainInput();
  return link.sendFrame(payload);
}

int QrCodeSender::run(const PadPort& port, std::uint32_t baud, const void* prefix,
                      const char* path) {
  // The file is read before the port is opened: a file that cannot be read costs the pad nothing.
  std::array<std::uint8_t, kPictureSize> picture{};
  if (!readPicture(path, picture)) return ORVEKA_PORT_FAILED;
  link.close();
  if (const LinkStatus opened = link.open(port, baud); opened != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::Open, opened);
  }
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  // The pad takes the picture without a word, so the call is decided once it is sent.
  if (!callCancel::settle()) {
    link.close();
    return callResult(CallStage::Request, LinkStatus::CancelledOnPc);
  }
  // Only a port that failed says the pad did not take it.
  const LinkStatus sent = sendQrCode(link, static_cast<const std::uint8_t*>(prefix), picture);
  link.close();
  return callResult(CallStage::Request, sent);
}

}  // namespace orveka
