// The pen reader: a thread that reads the pad's pen frames while the signature window is up.
#include <chrono>

#include "base/pad_codes.h"
#include "reader/call_result.h"
#include "report/call_events.h"
#include "sign/sign_requests.h"
#include "sign/sign_window.h"

namespace orveka {
namespace {

// The pad starts sending points a moment after it took the sign start.
constexpr std::uint32_t kSettleMs = 300;
// While the pen moves, the points that came in this time are drawn together: about 33 redraws
// a second, and one wake-up of the reader for each instead of one per point.
constexpr std::uint32_t kGatherMs = 30;
// Between strokes the reader sleeps until a point comes; stopping it interrupts the wait, so
// the wait's length only sets how often an idle reader wakes.
constexpr std::uint32_t kIdleWaitMs = 1000;

}  // namespace

void SignWindow::startReader() {
  stopReader();
  lastX_ = code::kPenUp;
  lastY_ = code::kPenUp;
  // A new signature (or one asked again): the strokes before it are void.
  recording_.restart();
  // Without a reader the window still ends by its buttons and its no-signature timer.
  reader_.start([this] { readPen(); });
}

void SignWindow::readPen() {
  // A caller who watches the pen gets each point as it arrives: no settling, no gathering.
  const bool watched = report::eventsDelivering();
  // Stopping the reader interrupts the port, which ends this wait at once.
  if (!watched) link_.sitOut(kSettleMs);
  while (!reader_.stopRequested()) {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    const LinkStatus status = readPenEvent(link_, &x, &y, kIdleWaitMs);
    // A failed port or a cancel on the PC ends the call: the window closes, and the exchange
    // learns why from linkEnding().
    if (endsTheCall(status)) {
      readerEndedBy_.store(status);
      postMessage(ui::kWmClose);
      break;
    }
    if (status != LinkStatus::Ok) continue;
    takePenPoint(x, y);
    // Once the points read so far are drawn, the next ones are left to come in together.
    if (!watched) link_.gatherInput(kGatherMs);
  }
}

}  // namespace orveka
