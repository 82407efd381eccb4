#include "reader/reader_dialog.h"

#include "link/call_result.h"

namespace orveka {

ReaderDialog::ReaderDialog(int templateId, const SettingsStore& settings)
    : ui::Dialog(templateId), link(settings), reader_(link) {}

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
    const LinkStatus status = readReply();
    if (status == LinkStatus::Ok) {
      padResultReady.store(1);
      afterPadResult();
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
  acceptMessages();
  startReader();
  const std::intptr_t result = DoModal();
  stopReader();
  return result;
}

int ReaderDialog::reopenLink(std::uint32_t port, std::uint32_t baud) {
  stopReader();
  link.close();
  const LinkStatus opened = link.open(port, baud);
  if (opened != LinkStatus::Ok) link.close();
  return callResult(CallStage::Open, opened);
}

void ReaderDialog::closeAfterExchange() {
  link.deviceCheck();
  link.close();
}

int ReaderDialog::endCardWindow(const std::function<void()>& takeAnswer, AfterAnswer after) {
  if (confirmedOnPc(runWindowWithReader())) {
    link.close();
    return ORVEKA_NO_ANSWER;
  }
  if (padResultReady.load() != 1) {
    closeAfterExchange();
    return ORVEKA_CANCELLED;
  }
  takeAnswer();
  if (after == AfterAnswer::DeviceCheck) {
    closeAfterExchange();
  } else {
    link.close();
  }
  padResultReady.store(0);
  return ORVEKA_OK;
}

int ReaderDialog::runExchange(std::uint32_t port, std::uint32_t baud, const Outcome& outcome) {
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  if (const LinkStatus requested = outcome.request(); requested != LinkStatus::Ok) {
    closeAfterExchange();
    return callResult(CallStage::Request, requested);
  }
  if (confirmedOnPc(runWindowWithReader())) {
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
  closeAfterExchange();
  return ORVEKA_CANCELLED;
}

}  // namespace orveka
