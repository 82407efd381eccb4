// The signature window: a showing, the pen's points, the timers and the buttons.
#include "sign/sign_window.h"

#include <utility>

#include "base/pad_codes.h"
#include "base/secure_wipe.h"
#include "reader/call_result.h"
#include "report/call_events.h"

namespace orveka {
namespace {

constexpr std::uint16_t kBackgroundBitmap = 4001;
constexpr int kTileBackground = 0;

}  // namespace

SignWindow::SignWindow(PadLink& link) : BackgroundDialog(kTemplateId), link_(link), reader_(link) {}

SignWindow::~SignWindow() {
  stopReader();
  forget();
}

SignWindow::Shown SignWindow::show(bool keepPicture) {
  keepPicture_ = keepPicture;
  forget();
  penIsUp_.store(0);
  retryRequested.store(0);
  drawingStopped.store(0);
  nobodySigned.store(false);
  readerEndedBy_.store(LinkStatus::Ok);
  // Messages are taken from here on, so a cancel that comes before the window has opened is not
  // lost. The pen reader starts once the window has set itself up (OnInitDialog).
  acceptMessages();
  const std::intptr_t ended = DoModal();
  stopReader();
  Shown shown;
  shown.ending = endingOf(ended);
  shown.signature.picture = picture_;
  shown.signature.strokes = recording_.take();
  // The picture was copied: the one left here is wiped.
  forget();
  return shown;
}

SignWindow::Ending SignWindow::endingOf(std::intptr_t ended) const {
  if (endsTheCall(readerEndedBy_.load())) return Ending::LinkEnded;
  if (ended == ui::kNoWindow) return Ending::NoWindow;
  if (ended == ui::kIdOk) return Ending::Confirmed;
  if (nobodySigned.load()) return Ending::NobodySigned;
  return retryRequested.load() == 1 ? Ending::AskedAgain : Ending::Cancelled;
}

void SignWindow::forget() {
  if (picture_.has_value()) secureWipe(picture_->data(), picture_->size());
  picture_.reset();
  recording_.wipe();
}

bool SignWindow::OnInitDialog() {
  setBackground(kBackgroundBitmap, kTileBackground);
  enableItem(ui::kIdOk, false);
  penIsUp_.store(0);
  {
    const std::lock_guard lock(canvasMutex_);
    canvas_.clear();
  }
  pictureChanged(kSignArea);
  SetTimer(kNoSignatureTimer, kNoSignatureMs);
  // Only now: the window's own start (its timers, its blank canvas, a disabled confirm) would
  // undo a pen-up timer, strokes or a confirm that a reader started earlier had set, and a window
  // slow to open, or a caller's thread held up before it, would then wait out the no-signature
  // time. The points that came meanwhile wait on the port.
  startReader();
  return true;
}

void SignWindow::drawSegment(std::uint8_t x, std::uint8_t y, std::uint8_t lastX,
                             std::uint8_t lastY) {
  inkSegment(x, y, lastX, lastY);
  showDrawing();
}

void SignWindow::inkSegment(std::uint8_t x, std::uint8_t y, std::uint8_t lastX,
                            std::uint8_t lastY) {
  const bool afterPenUp = penIsUp_.load() != 0;
  // Drawn in the pen's direction, from the stroke's previous point, as the pad draws it.
  const std::lock_guard lock(canvasMutex_);
  canvas_.drawLine(lastX, lastY, x, y);
  unshown_.picture = true;
  if (x != 0) {
    unshown_.confirm = true;
    unshown_.retryAndCancel = unshown_.retryAndCancel || afterPenUp;
  }
}

void SignWindow::showDrawing() {
  Unshown unshown;
  {
    const std::lock_guard lock(canvasMutex_);
    unshown = std::exchange(unshown_, {});
  }
  if (unshown.confirm) enableItem(ui::kIdOk, true);
  if (unshown.retryAndCancel) {
    enableItem(kRetryButton, true);
    enableItem(ui::kIdCancel, true);
  }
  if (unshown.picture) pictureChanged(kSignArea);
}

void SignWindow::catchUp(bool now) {
  const Clock::time_point at = Clock::now();
  if (!now && at - caughtUpAt_ < std::chrono::milliseconds(kGatherMs)) return;
  caughtUpAt_ = at;
  showDrawing();
  // Every point restarts the no-signature time, a gather's points together: a line that dies
  // in the middle of a stroke (no pen-up follows) still ends the window.
  if (std::exchange(pointsSinceCatchUp_, false)) SetTimer(kNoSignatureTimer, kNoSignatureMs);
}

void SignWindow::takePenPoint(std::uint8_t x, std::uint8_t y, Clock::time_point arrived) {
  if (x == code::kPenUp && y == code::kPenUp) {
    report::penUp();
    penIsUp_.store(1);
    recording_.penUp();
    // The stroke is whole: the window shows it now, and the confirm time counts from the
    // pen-up's arrival, not from when a gather brought it.
    catchUp(true);
    setTimerFrom(kPenUpTimer, kPenUpMs, arrived);
  } else if (x != code::kPenUp) {
    report::penPoint(x, y);
    // Only a pen-up set the pen-up timer; the points of a stroke have none to kill.
    if (penIsUp_.exchange(0) != 0) KillTimer(kPenUpTimer);
    pointsSinceCatchUp_ = true;
    if (lastX_ == code::kPenUp && lastY_ == code::kPenUp) {
      lastX_ = x;
      lastY_ = y;
    }
    if (drawingStopped.load() == 0) {
      inkSegment(x, y, lastX_, lastY_);
      recording_.add(x, y);
    }
    catchUp(false);
  } else {
    return;  // a pen-up byte with a real second byte is neither a point nor a pen-up
  }
  lastX_ = x;
  lastY_ = y;
}

void SignWindow::OnOK() {
  KillTimer(kPenUpTimer);
  KillTimer(kNoSignatureTimer);
  drawingStopped.store(1);
  stopReader();
  // Captured after the reader has stopped, so every point drawn is in the picture.
  if (keepPicture_) {
    const std::lock_guard lock(canvasMutex_);
    picture_.emplace();
    canvas_.toRowImage(*picture_);
  }
  EndDialog(ui::kIdOk);
}

void SignWindow::OnCancel() {
  KillTimer(kPenUpTimer);
  KillTimer(kNoSignatureTimer);
  drawingStopped.store(1);
  stopReader();
  EndDialog(ui::kIdCancel);
}

void SignWindow::OnCommand(int controlId) {
  if (controlId != kRetryButton) return;
  stopReader();
  retryRequested.store(1);
  postMessage(ui::kWmClose);
}

void SignWindow::OnTimer(unsigned id) {
  if (id == kPenUpTimer) {
    OnOK();
  } else if (id == kNoSignatureTimer) {
    nobodySigned.store(true);
    OnCancel();
  }
}

SignCanvas SignWindow::canvasSnapshot() const {
  const std::lock_guard lock(canvasMutex_);
  return canvas_;
}

bool SignWindow::itemPicture(int controlId, int* width, int* height,
                             std::vector<std::uint8_t>* rows) const {
  if (controlId != kSignArea) return false;
  const SignCanvas snapshot = canvasSnapshot();
  *width = SignCanvas::kWidth;
  *height = SignCanvas::kHeight;
  rows->assign(static_cast<std::size_t>(SignCanvas::kWidth / 8 * SignCanvas::kHeight), 0);
  for (int y = 0; y < SignCanvas::kHeight; ++y) {
    for (int x = 0; x < SignCanvas::kWidth; ++x) {
      if (snapshot.ink(x, y)) {
        (*rows)[static_cast<std::size_t>(y * 16 + x / 8)] |=
            static_cast<std::uint8_t>(0x80u >> static_cast<unsigned>(x % 8));
      }
    }
  }
  return true;
}

}  // namespace orveka
