#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/pad_link.h"
#include "reader/reader_thread.h"
#include "reader/reader_window.h"

namespace orveka {

// The reader pattern: a request on the pad, a reader thread waiting for the pad's answer, a
// modal window on the PC, and a rule that picks the PC's value, the pad's value or cancellation.
// The exchange owns the link and the window; the window never touches the link.
//
// While the reader runs only it uses the link. It stores the answer, then sets padAnswerReady_,
// then posts WM_CLOSE to the window and ends; the exchange reads the answer only after stopReader
// has joined the reader, so the join orders the hand-over.
class ReaderExchange {
 public:
  virtual ~ReaderExchange();
  ReaderExchange(const ReaderExchange&) = delete;
  ReaderExchange& operator=(const ReaderExchange&) = delete;

  const PadLink& link() const { return link_; }
  const ReaderWindow& window() const { return *window_; }
  // No reader runs.
  bool readerIdle() const { return reader_.idle(); }
  // The last call's pad answer is still marked as stored (it is cleared once taken).
  bool padAnswerReady() const { return padAnswerReady_.load(); }
  // What the operator typed in the last showing, until the call that showed it returns.
  const std::string& typedText() const { return typed_; }

 protected:
  explicit ReaderExchange(std::unique_ptr<ReaderWindow> window);

  PadLink& padLink() { return link_; }
  ReaderWindow& shownWindow() { return *window_; }

  // What the caller gets for each way the window can end.
  struct Outcome {
    std::function<LinkStatus()> request;                // sends the request, after the check
    std::function<void(const std::string&)> copyTyped;  // the operator confirmed
    std::function<void()> copyPadAnswer;                // the pad's answer was stored
  };
  // The whole call: ORVEKA_PORT_FAILED, ORVEKA_DEVICE_CHECK_FAILED, ORVEKA_REQUEST_FAILED
  // (refused), ORVEKA_CANCELLED on the PC, else ORVEKA_OK after one of the copies. Every path that
  // reached the pad ends with a device check.
  int runExchange(const PadPort& port, std::uint32_t baud, const Outcome& outcome);

  // The common opening: an earlier reader stopped, the link closed and opened on the caller's
  // port. ORVEKA_OK, or ORVEKA_PORT_FAILED (link closed) when the port cannot be opened.
  int reopenLink(const PadPort& port, std::uint32_t baud);
  // The end of an exchange that reached the pad: a device check brings it back to idle, then
  // the link closes.
  void closeAfterExchange();
  // The end of a call whose request (or a later wait) failed: the closing device check unless
  // the port is dead, then the request stage's result (callResult).
  int endAfterRequest(LinkStatus status);
  // How a card window's call ends once the pad's answer is copied out.
  enum class AfterAnswer { DeviceCheck, Close };
  // The card windows' common ending, after their request was taken: runs the window; a port
  // that failed under it gives ORVEKA_PORT_FAILED; Enter on the PC takes no card
  // (ORVEKA_NO_ANSWER, the pad left as it is); a cancel without the pad's answer gives
  // ORVEKA_CANCELLED after a device check; else `takeAnswer` copies the answer out and the call
  // ends with ORVEKA_OK.
  int endCardWindow(const std::function<void()>& takeAnswer, AfterAnswer after);

  // One wait of the exchange's reply reader; Ok once the answer is stored.
  virtual LinkStatus readReply() = 0;
  // On the reader thread, after padAnswerReady_ is set and before WM_CLOSE is posted.
  virtual void afterPadResult() {}
  // A reader that keeps polling on every failure, not only on a time-out.
  virtual bool pollsOnFailure() const { return false; }

  // Clears the pad's answer this call received once the call has copied it out: no PIN field,
  // password or card data stays in the library after it returns.
  virtual void forgetPadAnswer() {}
  // Wipes what the call received (the pad's answer and the typed text) when the exchange's run
  // returns, whichever way it ends.
  class ForgetAnswerOnReturn {
   public:
    explicit ForgetAnswerOnReturn(ReaderExchange& exchange) : exchange_(exchange) {}
    ~ForgetAnswerOnReturn() { exchange_.forgetAnswer(); }
    ForgetAnswerOnReturn(const ForgetAnswerOnReturn&) = delete;
    ForgetAnswerOnReturn& operator=(const ForgetAnswerOnReturn&) = delete;

   private:
    ReaderExchange& exchange_;
  };

 private:
  void startReader();
  void stopReader();
  void readerMain();
  void forgetAnswer();
  // Shows the window while the reader waits on the link, and tells how it ended. The flags are
  // cleared before the reader starts and the window takes messages from then on, so an answer
  // that comes before the window has opened still ends it. The typed text is kept in typed_.
  ReaderWindow::Ending showWindowWithReader();
  // After the window: the call's result when the reader's wait ended the call (the port failed:
  // ORVEKA_PORT_FAILED; orveka_cancel: ORVEKA_CANCELLED); ORVEKA_OK otherwise.
  int endIfReaderEndedTheCall();
  // The window ended as cancelled without the pad's answer: ORVEKA_CANCELLED after the closing
  // device check.
  int cancelledOnPc();

  PadLink link_;
  std::unique_ptr<ReaderWindow> window_;
  ReaderThread reader_;
  std::atomic<bool> padAnswerReady_{false};
  // The outcome that ended the reader and the call with it: PortFailed or CancelledOnPc.
  std::atomic<LinkStatus> readerEndedBy_{LinkStatus::Ok};
  bool noWindow_ = false;  // the last window could not be made
  std::string typed_;
};

}  // namespace orveka
