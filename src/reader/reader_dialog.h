#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "link/pad_link.h"
#include "reader/reader_thread.h"
#include "ui/dialog.h"

namespace orveka {

// The reader pattern: a request on the pad, a reader thread waiting for the pad's answer, a
// modal window on the PC, and a rule that picks the PC's value, the pad's value or cancellation.
//
// While the reader runs only it uses the link. It stores the answer, then sets padResultReady,
// then posts WM_CLOSE, and sets readerFinished as its last act; the controller reads the answer
// only after stopReader has waited for that event, so the event orders the hand-over.
class ReaderDialog : public ui::Dialog {
 public:
  explicit ReaderDialog(int templateId);
  ~ReaderDialog() override;

  PadLink link;

  // No reader runs and both handles are empty.
  bool readerIdle() const { return reader_.idle(); }
  std::int32_t padResultReadyFlag() const { return padResultReady.load(); }

 protected:
  // What the caller gets for each way the window can end.
  struct Outcome {
    std::function<LinkStatus()> request;  // sends the request, after the device check
    std::function<void()> copyTypedText;  // the operator confirmed
    std::function<void()> copyPadAnswer;  // the pad's answer was stored
  };
  // The whole call: ORVEKA_PORT_FAILED, ORVEKA_DEVICE_CHECK_FAILED, ORVEKA_REQUEST_FAILED
  // (refused), ORVEKA_CANCELLED on the PC, else ORVEKA_OK after one of the copies. Every path that
  // reached the pad ends with a device check.
  int runExchange(const PadPort& port, std::uint32_t baud, const Outcome& outcome);

  void startReader();
  void stopReader();
  // Runs the window while the reader waits on the link, and tells how it ended (DoModal's
  // result). padResultReady is cleared before the reader starts and the window takes messages
  // from then on, so an answer that comes before the window has opened still ends it.
  std::intptr_t runWindowWithReader();
  // The common opening: an earlier reader stopped, the link closed and opened on the caller's
  // port. ORVEKA_OK, or ORVEKA_PORT_FAILED (link closed) when the port cannot be opened.
  int reopenLink(const PadPort& port, std::uint32_t baud);
  // The end of an exchange that reached the pad: a device check brings it back to idle, then
  // the link closes.
  void closeAfterExchange();
  // The end of a call whose request (or a later wait) failed: the closing device check unless
  // the port is dead, then the request stage's result (callResult).
  int endAfterRequest(LinkStatus status);
  // After the window: the call's result when the reader's wait ended the call (the port failed:
  // ORVEKA_PORT_FAILED; orveka_cancel: ORVEKA_CANCELLED); ORVEKA_OK otherwise.
  int endIfReaderEndedTheCall();
  // The window ended as cancelled without the pad's answer: ORVEKA_CANCELLED after the closing
  // device check.
  int cancelledOnPc();
  // How a card window's call ends once the pad's answer is copied out.
  enum class AfterAnswer { DeviceCheck, Close };
  // The card windows' common ending, after their request was taken: runs the window; a port
  // that failed under it gives ORVEKA_PORT_FAILED; Enter on the PC takes no card
  // (ORVEKA_NO_ANSWER, the pad left as it is); a cancel without the pad's answer gives
  // ORVEKA_CANCELLED after a device check; else `takeAnswer` copies the answer out and the call
  // ends with ORVEKA_OK.
  int endCardWindow(const std::function<void()>& takeAnswer, AfterAnswer after);
  // The operator confirmed on the PC; a window that could not be made (-1) is no confirmation.
  static bool confirmedOnPc(std::intptr_t result) {
    return result != ui::kIdCancel && result != -1;
  }

  // One wait of the controller's reply reader; Ok once the answer is stored.
  virtual LinkStatus readReply() = 0;
  // On the reader thread, after padResultReady is set and before WM_CLOSE is posted.
  virtual void afterPadResult() {}
  // A reader that keeps polling on every failure, not only on a time-out.
  virtual bool pollsOnFailure() const { return false; }

  // Clears what this call received, the pad's answer and the operator's text, once the call has
  // copied it out: no PIN field, password or card data stays in the library after it returns.
  virtual void forgetAnswer() {}
  // Calls forgetAnswer when the controller's run returns, whichever way it ends.
  class ForgetAnswerOnReturn {
   public:
    explicit ForgetAnswerOnReturn(ReaderDialog& dialog) : dialog_(dialog) {}
    ~ForgetAnswerOnReturn() { dialog_.forgetAnswer(); }
    ForgetAnswerOnReturn(const ForgetAnswerOnReturn&) = delete;
    ForgetAnswerOnReturn& operator=(const ForgetAnswerOnReturn&) = delete;

   private:
    ReaderDialog& dialog_;
  };

  std::atomic<std::int32_t> padResultReady{0};
  // The outcome that ended the reader and the call with it: PortFailed or CancelledOnPc.
  std::atomic<LinkStatus> readerEndedBy{LinkStatus::Ok};

 private:
  void readerMain();

  ReaderThread reader_;
  bool noWindow_ = false;  // the last window could not be made
};

}  // namespace orveka
