#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "keypad/auto_reset_event.h"
#include "link/pad_link.h"
#include "ui/dialog.h"

namespace orveka {

class SettingsStore;

// The reader pattern: a request on the pad, a reader thread waiting for the pad's answer, a
// modal window on the PC, and a rule that picks the PC's value, the pad's value or cancellation.
//
// While the reader runs only it uses the link. It stores the answer, then sets padResultReady,
// then posts WM_CLOSE, and sets readerFinished as its last act; the controller reads the answer
// only after stopReader has waited for that event, so the event orders the hand-over.
class ReaderDialog : public ui::Dialog {
 public:
  ReaderDialog(int templateId, const SettingsStore& settings);
  ~ReaderDialog() override;

  PadLink link;

  // No reader runs and both handles are empty.
  bool readerIdle() const { return !readerThread.joinable() && readerFinished == nullptr; }
  std::int32_t padResultReadyFlag() const { return padResultReady.load(); }

 protected:
  // What the caller gets for each way the window can end.
  struct Outcome {
    std::function<LinkStatus()> request;  // sends the request, after the device check
    std::function<void()> copyTypedText;  // the operator confirmed
    std::function<void()> copyPadAnswer;  // the pad's answer was stored
  };
  // The whole call: -1 port, -2 device check, -3 request refused, -5 cancelled on the PC, else
  // 0 after one of the copies. Every path that reached the pad ends with a device check.
  int runExchange(std::uint32_t port, std::uint32_t baud, const Outcome& outcome);

  void startReader();
  void stopReader();
  // Runs the window while the reader waits on the link, and tells how it ended (DoModal's
  // result). padResultReady is cleared before the reader starts and the window takes messages
  // from then on, so an answer that comes before the window has opened still ends it.
  std::intptr_t runWindowWithReader();
  // The common opening: an earlier reader stopped, the link closed and opened on the caller's
  // port. False (link closed) when the port cannot be opened.
  bool reopenLink(std::uint32_t port, std::uint32_t baud);
  // The end of an exchange that reached the pad: a device check brings it back to idle, then
  // the link closes.
  void closeAfterExchange();
  // The operator confirmed on the PC; a window that could not be made (-1) is no confirmation.
  static bool confirmedOnPc(std::intptr_t result) {
    return result != ui::kIdCancel && result != -1;
  }
  // After the window: the call's result when the reader's wait ended the call (the port failed:
  // -1, with the link closed; orveka_cancel: -5, after the closing device check); 0 otherwise.
  int endIfReaderEndedTheCall();
  // The end of a call whose request (or a later wait) failed: the closing device check unless
  // the port is dead, then the stage's result (-3 for `status` other than a port failure or a
  // cancel on the PC).
  int endAfterRequest(LinkStatus status);
  // The window ended as cancelled on the PC, the pad's answer not stored: -5 after the closing
  // device check.
  int cancelledOnPc();

  // One wait of the controller's reply reader; Ok once the answer is stored.
  virtual LinkStatus readReply() = 0;
  // On the reader thread, after padResultReady is set and before WM_CLOSE is posted.
  virtual void afterPadResult() {}
  // A reader that keeps polling on every failure, not only on a time-out.
  virtual bool pollsOnFailure() const { return false; }

  std::atomic<std::int32_t> padResultReady{0};
  std::atomic<std::int32_t> stopRequested{0};
  // The outcome that ended the reader and the call with it: PortFailed or CancelledOnPc.
  std::atomic<LinkStatus> readerEndedBy{LinkStatus::Ok};
  std::thread readerThread;
  std::unique_ptr<AutoResetEvent> readerFinished;

 private:
  void readerMain();
};

}  // namespace orveka
