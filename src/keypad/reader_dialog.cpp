#include "keypad/reader_dialog.h"

#include <exception>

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
    // A link that is not open, or whose port failed, answers at once: polling it would spin.
    if (status == LinkStatus::NotOpen || status == LinkStatus::PortFailed) break;
    if (status != LinkStatus::Timeout && !pollsOnFailure()) break;
    if (stopRequested.load() != 0) break;
  }
  readerFinished->set();
}

std::intptr_t ReaderDialog::runWindowWithReader() {
  padResultReady.store(0);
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
  link.deviceCheck();
  link.close();
}

int ReaderDialog::runExchange(std::uint32_t port, std::uint32_t baud, const Outcome& outcome) {
  if (!reopenLink(port, baud)) return -1;
  if (link.deviceCheck() != LinkStatus::Ok) {
    link.close();
    return -2;
  }
  if (outcome.request() != LinkStatus::Ok) {
    closeAfterExchange();
    return -3;
  }
  if (confirmedOnPc(runWindowWithReader())) {
    outcome.copyTypedText();
    closeAfterExchange();
    return 0;
  }
  if (padResultReady.load() == 1) {
    outcome.copyPadAnswer();
    closeAfterExchange();
    padResultReady.store(0);
    return 0;
  }
  closeAfterExchange();
  return -5;
}

}  // namespace orveka
