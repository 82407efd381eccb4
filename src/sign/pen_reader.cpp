// The pen reader: a thread that reads the pad's pen frames while the signature window is up.
#include <chrono>
#include <exception>

#include "link/frame_codec.h"
#include "link/link_outcome.h"
#include "sign/sign_dialog.h"

namespace orveka {
namespace {

// The pad starts sending points a moment after it took the sign start.
constexpr std::chrono::milliseconds kSettleTime(300);
constexpr std::chrono::milliseconds kStopPoll(10);

bool isPenFrame(const std::uint8_t* frame) {
  return isPenCode(frame[1]);
}

}  // namespace

void SignDialog::startReader() {
  stopReader();
  stopRequested_.store(0);
  lastX_ = kPenUp;
  lastY_ = kPenUp;
  try {
    readerFinished_ = std::make_unique<AutoResetEvent>();
    readerThread_ = std::thread([this] { penReaderMain(); });
  } catch (const std::exception&) {
    // Without a reader the window still ends by its buttons and its no-signature timer.
    readerFinished_.reset();
  }
}

void SignDialog::stopReader() {
  stopRequested_.store(1);
  if (readerFinished_ == nullptr) return;
  // Ends the reader's port wait at once instead of letting it sit out its receive time-out.
  link.interruptWaits();
  readerFinished_->wait();
  if (readerThread_.joinable()) readerThread_.join();
  readerFinished_.reset();
  link.clearInterrupt();
}

void SignDialog::penReaderMain() {
  const auto settled = std::chrono::steady_clock::now() + kSettleTime;
  while (stopRequested_.load() == 0 && std::chrono::steady_clock::now() < settled) {
    std::this_thread::sleep_for(kStopPoll);
  }
  while (stopRequested_.load() == 0) {
    char kind = 0;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    const LinkStatus status = link.readPenEvent(&kind, &x, &y);
    // A failed port or a cancel on the PC ends the call: the window closes, and the exchange
    // learns why from penReaderEndedBy_.
    if (endsTheCall(status)) {
      penReaderEndedBy_.store(status);
      postMessage(ui::kWmClose);
      break;
    }
    if (status != LinkStatus::Ok || kind != '1') continue;
    // Any other frame (the pad's ESC, a stray answer) carries no coordinates.
    if (!isPenFrame(link.frameBuffer())) continue;
    takePenPoint(x, y);
  }
  readerFinished_->set();
}

}  // namespace orveka
