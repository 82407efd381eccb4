// The pen reader: a thread that reads the pad's pen frames while the signature window is up.
#include <chrono>

#include "link/call_result.h"
#include "sign/sign_dialog.h"
#include "sign/sign_requests.h"

namespace orveka {
namespace {

// The pad starts sending points a moment after it took the sign start.
constexpr std::chrono::milliseconds kSettleTime(300);
constexpr std::chrono::milliseconds kStopPoll(10);

}  // namespace

void SignDialog::startReader() {
  stopReader();
  lastX_ = kPenUp;
  lastY_ = kPenUp;
  // Without a reader the window still ends by its buttons and its no-signature timer.
  penReader_.start([this] { penReaderMain(); });
}

void SignDialog::stopReader() {
  penReader_.stop();
}

void SignDialog::penReaderMain() {
  const auto settled = std::chrono::steady_clock::now() + kSettleTime;
  while (!penReader_.stopRequested() && std::chrono::steady_clock::now() < settled) {
    std::this_thread::sleep_for(kStopPoll);
  }
  while (!penReader_.stopRequested()) {
    char kind = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    const LinkStatus status = readPenEvent(link, &kind, &x, &y);
    // A failed port or a cancel on the PC ends the call: the window closes, and the exchange
    // learns why from penReaderEndedBy_.
    if (endsTheCall(status)) {
      penReaderEndedBy_.store(status);
      postMessage(ui::kWmClose);
      break;
    }
    if (status != LinkStatus::Ok || kind != '1') continue;
    takePenPoint(x, y);
  }
}

}  // namespace orveka
