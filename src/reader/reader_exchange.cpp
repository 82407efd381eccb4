#include "reader/reader_exchange.h"

#include <utility>

#include "base/secure_wipe.h"
#include "link/call_cancel.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr std::uint32_t kIdleWaitMs = 1000;

}  // namespace

ReaderExchange::ReaderExchange(std::unique_ptr<ReaderWindow> window)
    : window_(std::move(window)), reader_(link_) {}

ReaderExchange::~ReaderExchange() {
  stopReader();
  secureWipe(typed_);
}

void ReaderExchange::forgetAnswer() {
  forgetPadAnswer();
  secureWipe(typed_);
  typed_.clear();
}

void ReaderExchange::startReader() {
  // Without a reader only the PC side can end the window.
  reader_.start([this] { readerMain(); });
}

void ReaderExchange::stopReader() {
  reader_.stop();
}

void ReaderExchange::readerMain() {
  for (;;) {
    // The answer's own wait is short (it bounds a frame's silence); an idle pad is waited for
    // in long sleeps, which stopping the reader or a cancel ends at once. A sleep that saw
    // nothing needs no receive after it.
    if (!link_.awaitInput(kIdleWaitMs)) {
      if (reader_.stopRequested()) break;
      continue;
    }
    LinkStatus status = readReply();
    // The pad's answer is in: from here the call ends with it, and a cancel is refused. One that
    // came first wins, and the answer is dropped.
    if (status == LinkStatus::Ok && !callCancel::settle()) status = LinkStatus::CancelledOnPc;
    if (status == LinkStatus::Ok) {
      padAnswerReady_.store(true);
      afterPadResult();
      window_->postMessage(ui::kWmClose);
      break;
    }
    // A failed port or a cancel on the PC ends the call: the window closes as cancelled and
    // the exchange learns why from readerEndedBy_.
    if (endsTheCall(status)) {
      readerEndedBy_.store(status);
      window_->postMessage(ui::kWmClose);
      break;
    }
    // A link that is not open answers at once: polling it would spin.
    if (status == LinkStatus::NotOpen) break;
    if (status != LinkStatus::Timeout && !pollsOnFailure()) break;
    if (reader_.stopRequested()) break;
  }
}

ReaderWindow::Ending ReaderExchange::showWindowWithReader() {
  padAnswerReady_.store(false);
  readerEndedBy_.store(LinkStatus::Ok);
  window_->acceptMessages();
  startReader();
  ReaderWindow::Shown shown = window_->show();
  stopReader();
  noWindow_ = shown.ending == ReaderWindow::Ending::NoWindow;
  typed_ = shown.typed;
  secureWipe(shown.typed);
  return shown.ending;
}

int ReaderExchange::reopenLink(const PadPort& port, std::uint32_t baud) {
  stopReader();
  link_.close();
  const LinkStatus opened = link_.open(port, baud);
  if (opened != LinkStatus::Ok) link_.close();
  return callResult(CallStage::Open, opened);
}

void ReaderExchange::closeAfterExchange() {
  link_.closingCheck();
  link_.close();
}

int ReaderExchange::endAfterRequest(LinkStatus status) {
  // A dead port takes no closing device check.
  if (status == LinkStatus::PortFailed) {
    link_.close();
  } else {
    closeAfterExchange();
  }
  return callResult(CallStage::Request, status);
}

int ReaderExchange::endIfReaderEndedTheCall() {
  const LinkStatus ended = readerEndedBy_.load();
  if (!endsTheCall(ended)) return ORVEKA_OK;
  padAnswerReady_.store(false);
  return endAfterRequest(ended);
}

int ReaderExchange::cancelledOnPc() {
  if (PadLink::cancelRequested()) {
    report::noteFailure(report::Reason::CancelledByCaller, "cancelled on the PC (orveka_cancel)");
  } else if (noWindow_) {
    report::noteFailure(report::Reason::NoWindow, ui::kNoWindowText);
  } else {
    report::noteFailure(report::Reason::CancelledByOperator,
                        "cancelled on the PC before the pad answered");
  }
  closeAfterExchange();
  return ORVEKA_CANCELLED;
}

int ReaderExchange::endCardWindow(const std::function<void()>& takeAnswer, AfterAnswer after) {
  const ReaderWindow::Ending ended = showWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != ORVEKA_OK) return failed;
  // How the window ended decides the call from here on, unless a cancel came first.
  if (!callCancel::settle()) return cancelledOnPc();
  if (ended == ReaderWindow::Ending::Confirmed) {
    report::noteFailure("the operator confirmed the window before the pad's answer came");
    link_.close();
    return ORVEKA_NO_ANSWER;
  }
  if (!padAnswerReady_.load()) return cancelledOnPc();
  takeAnswer();
  if (after == AfterAnswer::DeviceCheck) {
    closeAfterExchange();
  } else {
    link_.close();
  }
  padAnswerReady_.store(false);
  return ORVEKA_OK;
}

int ReaderExchange::runExchange(const PadPort& port, std::uint32_t baud, const Outcome& outcome) {
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  if (const LinkStatus checked = link_.deviceCheck(); checked != LinkStatus::Ok) {
    link_.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  if (const LinkStatus requested = outcome.request(); requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  const ReaderWindow::Ending ended = showWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != ORVEKA_OK) return failed;
  if (!callCancel::settle()) return cancelledOnPc();
  if (ended == ReaderWindow::Ending::Confirmed) {
    outcome.copyTyped(typed_);
    closeAfterExchange();
    return ORVEKA_OK;
  }
  if (padAnswerReady_.load()) {
    outcome.copyPadAnswer();
    closeAfterExchange();
    padAnswerReady_.store(false);
    return ORVEKA_OK;
  }
  return cancelledOnPc();
}

}  // namespace orveka
