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
// Between strokes the reader sleeps until a point comes; stopping it interrupts the wait, so
// the wait's length only sets how often an idle reader wakes.
constexpr std::uint32_t kIdleWaitMs = 1000;

}  // namespace

void SignWindow::startReader() {
  stopReader();
  lastX_ = code::kPenUp;
  lastY_ = code::kPenUp;
  arrival_.forget();
  caughtUpAt_ = Clock::now();
  pointsSinceCatchUp_ = false;
  // A new signature (or one asked again): the strokes before it are void.
  recording_.restart();
  // Without a reader the window still ends by its buttons and its no-signature timer.
  reader_.start([this] { readPen(); });
}

void SignWindow::gatherPoints() {
  const Clock::time_point began = Clock::now();
  const std::size_t before = link_.bytesWaiting();
  link_.gatherInput(kGatherMs);
  const std::size_t after = link_.bytesWaiting();
  arrival_.gathered(began, Clock::now(), before, after, after < PadLink::kInboxSize);
}

void SignWindow::readPen() {
  // A caller who watches the pen gets each point as it arrives: no settling, no gathering.
  const bool watched = report::eventsDelivering();
  // Stopping the reader interrupts the port, which ends this wait at once.
  if (!watched) link_.sitOut(kSettleMs);
  while (!reader_.stopRequested()) {
    // A frame that waits whole came with the last gather; any other is read as it comes.
    const bool gathered = !watched && link_.frameWaiting();
    if (!gathered) arrival_.forget();
    // Points not yet shown bound the wait, so that a stroke the line cuts off is shown soon.
    const bool behind = pointsSinceCatchUp_;
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    const LinkStatus status = readPenEvent(link_, &x, &y, behind ? kGatherMs : kIdleWaitMs);
    // A failed port or a cancel on the PC ends the call: the window closes, and the exchange
    // learns why from linkEnding().
    if (endsTheCall(status)) {
      readerEndedBy_.store(status);
      postMessage(ui::kWmClose);
      break;
    }
    if (status != LinkStatus::Ok) {
      if (behind) catchUp(true);
      continue;
    }
    const Clock::time_point now = Clock::now();
    takePenPoint(x, y,
                 gathered ? arrival_.frameEnded(link_.bytesWaiting(), link_.baud(), now) : now);
    // Once the points read so far are taken, the next ones are left to come in together; the
    // window is shown what they drew before the reader sits out the next gather.
    if (!watched && !link_.frameWaiting()) {
      catchUp(true);
      gatherPoints();
    }
  }
  // Whatever was drawn is on the screen by the time the window closes.
  showDrawing();
}

}  // namespace orveka
