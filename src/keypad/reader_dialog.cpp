#include "keypad/reader_dialog.h"

#include <exception>

#include "OrvekaSignPad.h"
#include "link/link_outcome.h"
#include "report/failure_note.h"

namespace orveka {

ReaderDialog::ReaderDialog(int templateId, const SettingsStore& settings)
    : ui::Dialog(templateId), link(settings) {}

ReaderDialog::~ReaderDialog() {
  stopReader();
}

void ReaderDialog::startReader() {
  stopReader();
  stopRequested.store(0);
  try {
    readerFinished = std::make_unique<AutoResetEvent>();
    readerThread = std::thread([this] { readerMain(); });
  } catch (const std::exception&) {
    // Without a reader only the PC side can end the window.
    readerFinished.reset();
  }
}

void ReaderDialog::stopReader() {
  stopRequested.store(1);
  if (readerFinished == nullptr) return;
  // Wakes the reader's port wait at once instead of letting it sit out its receive time-out.
  link.interruptWaits();
  readerFinished->wait();
  // The event was the thread's last act; joining only lets it return.
  if (readerThread.joinable()) readerThread.join();
  readerFinished.reset();
  link.clearInterrupt();
}

void ReaderDialog::readerMain() {
  for (;;) {
    const LinkStatus status = readReply();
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
    if (stopRequested.load() != 0) break;
  }
  readerFinished->set();
}

std::intptr_t ReaderDialog::runWindowWithReader() {
  padResultReady.store(0);
  readerEndedBy.store(LinkStatus::Ok);
  acceptMessages();
  startReader();
  const std::intptr_t result = DoModal();
  stopReader();
  return result;
}

bool ReaderDialog::reopenLink(std::uint32_t port, std::uint32_t baud) {
  stopReader();
  link.close();
  if (link.open(port, baud) == LinkStatus::Ok) return true;
  link.close();
  return false;
}

void ReaderDialog::closeAfterExchange() {
  // Its outcome decides nothing: the call's failure, if any, was noted before it.
  const report::FailureNoteKept kept;
  link.deviceCheck();
  link.close();
}

int ReaderDialog::endAfterRequest(LinkStatus status) {
  // A dead port takes no closing device check.
  if (status == LinkStatus::PortFailed) {
    link.close();
  } else {
    closeAfterExchange();
  }
  return stageResult(status, ORVEKA_REQUEST_FAILED);
}

int ReaderDialog::endIfReaderEndedTheCall() {
  const LinkStatus ended = readerEndedBy.load();
  if (!endsTheCall(ended)) return 0;
  padResultReady.store(0);
  return endAfterRequest(ended);
}

int ReaderDialog::cancelledOnPc() {
  report::noteFailure("cancelled on the PC before the pad answered");
  closeAfterExchange();
  return ORVEKA_CANCELLED;
}

int ReaderDialog::runExchange(std::uint32_t port, std::uint32_t baud, const Outcome& outcome) {
  if (!reopenLink(port, baud)) return ORVEKA_PORT_FAILED;
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return stageResult(checked, ORVEKA_DEVICE_CHECK_FAILED);
  }
  if (const LinkStatus requested = outcome.request(); requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  const std::intptr_t ended = runWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != 0) return failed;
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
