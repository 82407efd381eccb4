// The signature exchange: sign start, the window, the sign data, the BMP file and the copies.
#include <algorithm>
#include <optional>
#include <string>

#include "reader/call_result.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "sign/bitmap/file_remove.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/sign_dialog.h"
#include "sign/sign_requests.h"
#include "sign/sign_texts.h"

namespace orveka {

SignDialog::SignDialog() : BackgroundDialog(kTemplateId), penReader_(link) {}

SignDialog::~SignDialog() {
  stopReader();
}

int SignDialog::run(const PadPort& port, std::uint32_t speed, const SignSettings& settings,
                    const char* amountText, char* serialOut, std::uint8_t* signDataOut,
                    std::uint8_t* trailerOut, const char* fileName) {
  bitmapWritten_ = false;
  settings_ = settings;
  dropCapture();
  const int result =
      exchange(port, speed, amountText, serialOut, signDataOut, trailerOut, fileName);
  // Points of a signature that did not end well go now; a good one's were taken by finish.
  penRecording_.wipe();
  // No new picture from this call: an earlier one at the path would be taken for this signature.
  // One that can be neither replaced nor removed is named in the error line of a call that
  // returns its sign data.
  if (!bitmapWritten_ && fileName != nullptr && !removePlainFile(fileName)) {
    report::notePartialFailure(
        std::string("the BMP file was not written, and the earlier file at ") + fileName +
        " cannot be removed: it is not this signature");
  }
  return result;
}

int SignDialog::exchange(const PadPort& port, std::uint32_t speed, const char* amountText,
                         char* serialOut, std::uint8_t* signDataOut, std::uint8_t* trailerOut,
                         const char* fileName) {
  // Refused before anything reaches the pad: the customer must never sign for an amount other
  // than the caller's, and a signature with nowhere to go is not asked for.
  if (amountText == nullptr || serialOut == nullptr || signDataOut == nullptr ||
      trailerOut == nullptr || fileName == nullptr) {
    report::noteFailure("an argument the call needs is NULL");
    return ORVEKA_REQUEST_FAILED;
  }
  std::array<char, 17> amountLine{};
  if (!buildAmountLine(amountText, amountLine)) {
    report::noteFailure("the amount text is longer than 10 characters");
    return ORVEKA_REQUEST_FAILED;
  }
  // Both keys are checked before the port is opened; the master key is needed only to derive
  // the cipher's working keys, so its text goes at once. Sign-Key is also sent with each sign
  // start. Both are wiped when the call ends.
  KeyValue signKey;
  std::optional<SignDataCipher> cipher;
  {
    KeyValue masterKey;
    if (!settings_.loadKeys || !settings_.loadKeys(signKey, masterKey)) {
      return ORVEKA_NOT_CONFIGURED;
    }
    cipher.emplace(signKey, masterKey);
  }

  drawingStopped.store(0);
  stopReader();
  signData_.fill(0);
  signTrailer_.fill(0);
  signDataLength_ = 0;

  link.close();
  if (const LinkStatus opened = link.open(port, speed); opened != LinkStatus::Ok) {
    detachButtons();
    link.close();
    return callResult(CallStage::Open, opened);
  }
  amountLine_ = amountLine;
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  // The closing device check brings the pad back to idle; a dead port takes none, and its
  // outcome is not the call's.
  const auto endAfterExchange = [this](LinkStatus status, int result) {
    detachButtons();
    if (status != LinkStatus::PortFailed) {
      const report::FailureNoteKept kept;
      link.deviceCheck();
    }
    link.close();
    return result;
  };

  for (;;) {
    if (const LinkStatus started =
            requestSignStart(link, signKey, amountLine_.data(), signText::kPleaseSign,
                             signText::kBlankLine, signText::kBlankLine);
        started != LinkStatus::Ok) {
      return endAfterExchange(started, callResult(CallStage::Request, started));
    }
    // Messages are taken from here on, so a pen-up timer or a cancel that comes before the
    // window has opened is not lost.
    acceptMessages();
    penReaderEndedBy_.store(LinkStatus::Ok);
    startReader();
    const std::intptr_t ended = DoModal();
    stopReader();
    if (const LinkStatus readerEnd = penReaderEndedBy_.load(); endsTheCall(readerEnd)) {
      return endAfterExchange(readerEnd, callResult(CallStage::Request, readerEnd));
    }
    if (ended != ui::kIdOk) {
      // Cancelled (button, Esc, close, no-signature timer), or no window could be made.
      if (retryRequested.load() != 1) {
        report::noteFailure("the signature was cancelled on the PC");
        return endAfterExchange(LinkStatus::Ok, ORVEKA_CANCELLED);
      }
      resetState();
      retryRequested.store(0);
      report::signRestarted();
    } else {
      const Fetch fetched = fetchSignData(*cipher, serialOut);
      if (fetched != Fetch::Failed) break;
      // A failed port or a cancel ends the call; any other failure starts the signature over.
      if (endsTheCall(fetchStatus_)) {
        return endAfterExchange(fetchStatus_, callResult(CallStage::Request, fetchStatus_));
      }
      detachButtons();
      resetState();
      report::signRestarted();
      link.deviceCheck();
    }
    amountLine_ = amountLine;
    if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
      link.close();
      return callResult(CallStage::DeviceCheck, checked);
    }
  }

  finish(*cipher, signDataOut, trailerOut, fileName);
  return signDataLength_;
}

SignDialog::Fetch SignDialog::fetchSignData(SignDataCipher& cipher, char* serialOut) {
  drawingStopped.store(0);
  signData_.fill(0);
  signTrailer_.fill(0);
  // A mode that asks for nothing returns no sign data, not the last exchange's.
  signDataLength_ = 0;
  fetchStatus_ = LinkStatus::Ok;
  const char mode = settings_.mode;
  if (mode != '0' && mode != '1') return Fetch::NotAsked;
  if (buildsOnPc()) {
    const bool built = buildSignData(cipher, &signDataLength_, signData_.data());
    std::copy_n(settings_.serial.begin(), kPadSerialSize, serialOut);
    return built ? Fetch::Got : Fetch::Failed;
  }
  const LinkStatus status = requestSignData(link, padSerial_.data(), &signDataLength_,
                                            signData_.data(), signTrailer_.data());
  fetchStatus_ = status;
  std::copy_n(padSerial_.begin(), kPadSerialSize, serialOut);
  if (status != LinkStatus::Ok) {
    signDataLength_ = 0;
    return Fetch::Failed;
  }
  return Fetch::Got;
}

void SignDialog::savePadSignature(SignDataCipher& cipher, const char* fileName) {
  // Three steps: decrypt, decode, write. Sign data that cannot be decrypted leaves no file; a
  // frame the decoder rejects still leaves a blank picture on disk.
  std::array<std::uint8_t, kSignDataSize> plain{};
  decodedImage_.fill(0);
  decodeResult_ = cipher.decrypt(plain.data(), static_cast<std::uint16_t>(plain.size()),
                                 signData_.data(), signDataLength_);
  bitmapResult_ = SignBitmapWriter::kPageImageFailed;
  if (decodeResult_ == 0) {
    report::notePartialFailure(std::string("the BMP file was not written: ") + fileName +
                               ": the sign data cannot be decrypted");
    return;
  }
  decoder_.decode(plain.data(), decodeResult_, decodedImage_);
  bitmapResult_ = SignBitmapWriter::writePageImage(decodedImage_, fileName);
  bitmapWritten_ = bitmapResult_ == 0;
}

void SignDialog::finish(SignDataCipher& cipher, std::uint8_t* signDataOut, std::uint8_t* trailerOut,
                        const char* fileName) {
  const char mode = settings_.mode;
  // The picture as data is the one the BMP file gets, written or not.
  std::optional<SignRowImage> picture;
  if (buildsOnPc()) {
    if (drawnImage_.has_value()) {
      bitmapResult_ = SignBitmapWriter::writeRowImage(*drawnImage_, fileName);
      bitmapWritten_ = bitmapResult_ == 0;
      picture = drawnImage_;
    }
  } else if (mode == '0' || mode == '1') {
    savePadSignature(cipher, fileName);
    if (decodeResult_ != 0) picture = SignBitmapWriter::pagePixels(decodedImage_);
  }
  keepCapture(picture);
  if (picture.has_value()) secureWipe(picture->data(), picture->size());
  std::copy_n(signData_.begin(), signDataLength_, signDataOut);
  std::copy_n(signTrailer_.begin(), kSignTrailerSize, trailerOut);
  {
    // The closing check's outcome is not the call's; the BMP file's note stays.
    const report::FailureNoteKept kept;
    link.deviceCheck();
  }
  link.close();
  resetState();
  detachButtons();
}

}  // namespace orveka
