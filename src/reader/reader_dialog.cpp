#include "reader/reader_dialog.h"

#include "link/call_cancel.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr std::uint32_t kIdleWaitMs = 1000;

}  // namespace

ReaderDialog::ReaderDialog(int templateId) : ui::Dialog(templateId), reader_(link) {}

ReaderDialog::~ReaderDialog() {
  stopReader();
}

void ReaderDialog::startReader() {
  // Without a reader only the PC side can end the window.
  reader_.start([this] { readerMain(); });
}

void ReaderDialog::stopReader() {
  reader_.stop();
}

void ReaderDialog::readerMain() {
  for (;;) {
    // The answer's own wait is short (it bounds a frame's silence); an idle pad is waited for
    // in long sleeps, which stopping the reader or a cancel ends at once. A sleep that saw
    // nothing needs no receive after it.
    if (!link.awaitInput(kIdleWaitMs)) {
      if (reader_.stopRequested()) break;
      continue;
    }
    LinkStatus status = readReply();
    // The pad's answer is in: from here the call ends with it, and a cancel is refused. One that
    // came first wins, and the answer is dropped.
    if (status == LinkStatus::Ok && !callCancel::settle()) status = LinkStatus::CancelledOnPc;
    if (status == LinkStatus::Ok) {
      padResultReady.store(1);
      afterPadResult();
      postMessage(ui::kWmClose);
      break;
    }
    // A failed port or a cancel on the PC ends the call: the window closes as cancelled and
    // the controller learns why from readerEndedBy.
    if (endsTheCall(status)) {
      readerEndedBy.store(status);
      postMessage(ui::kWmClose);
      break;
    }
    // A link that is not open answers at once: polling it would spin.
    if (status == LinkStatus::NotOpen) break;
    if (status != LinkStatus::Timeout && !pollsOnFailure()) break;
    if (reader_.stopRequested()) break;
  }
}

std::intptr_t ReaderDialog::runWindowWithReader() {
  padResultReady.store(0);
  readerEndedBy.store(LinkStatus::Ok);
  acceptMessages();
  startReader();
  const std::intptr_t result = DoModal();
  stopReader();
  noWindow_ = result == ui::kNoWindow;
  return result;
}

int ReaderDialog::reopenLink(const PadPort& port, std::uint32_t baud) {
  stopReader();
  link.close();
  const LinkStatus opened = link.open(port, baud);
  if (opened != LinkStatus::Ok) link.close();
  return callResult(CallStage::Open, opened);
}

void ReaderDialog::closeAfterExchange() {
  link.closingCheck();
  link.close();
}

int ReaderDialog::endAfterRequest(LinkStatus status) {
  // A dead port takes no closing device check.
  if (status == LinkStatus::PortFailed) {
    link.close();
  } else {
    closeAfterExchange();
  }
  return callResult(CallStage::Request, status);
}

int ReaderDialog::endIfReaderEndedTheCall() {
  const LinkStatus ended = readerEndedBy.load();
  if (!endsTheCall(ended)) return ORVEKA_OK;
  padResultReady.store(0);
  return endAfterRequest(ended);
}

int ReaderDialog::cancelledOnPc() {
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

int ReaderDialog::endCardWindow(const std::function<void()>& takeAnswer, AfterAnswer after) {
  const std::intptr_t ended = runWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != ORVEKA_OK) return failed;
  // How the window ended decides the call from here on, unless a cancel came first.
  if (!callCancel::settle()) return cancelledOnPc();
  if (confirmedOnPc(ended)) {
    report::noteFailure("the operator confirmed the window before the pad's answer came");
    link.close();
    return ORVEKA_NO_ANSWER;
  }
  if (padResultReady.load() != 1) return cancelledOnPc();
  takeAnswer();
  if (after == AfterAnswer::DeviceCheck) {
    closeAfterExchange();
  } else {
    link.close();
  }
  padResultReady.store(0);
  return ORVEKA_OK;
}

int ReaderDialog::runExchange(const PadPort& port, std::uint32_t baud, const Outcome& outcome) {
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  if (const LinkStatus requested = outcome.request(); requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  const std::intptr_t ended = runWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != ORVEKA_OK) return failed;
  if (!callCancel::settle()) return cancelledOnPc();
  if (confirmedOnPc(ended)) {
    outcome.copyTypedText();
    closeAfterExchange();
    return ORVEKA_OK;
  }
  if (padResultReady.load() == 1) {
    outcome.copyPadAnswer();
    closeAfterExchange();
    padResultReady.store(0);
    return ORVEKA_OK;
  }
  return cancelledOnPc();
}

}  // namespace orveka
