// The signature exchange: sign start, the window, the sign data, the BMP file and the copies.
#include "sign/sign_exchange.h"

#include <algorithm>
#include <string>

#include "base/amount_text.h"
#include "base/utc_clock.h"
#include "link/call_cancel.h"
#include "reader/call_result.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/codec/sign_image_codec.h"
#include "sign/sign_requests.h"
#include "sign/sign_texts.h"
#include "ui/window_messages.h"

namespace orveka {

int SignExchange::run(const PadPort& port, std::uint32_t speed, const SignSettings& settings,
                      const char* amountText, char* serialOut, std::uint8_t* signDataOut,
                      std::uint8_t* trailerOut, const char* fileName) {
  pictureWritten_ = false;
  settings_ = settings;
  signData_.fill(0);
  signTrailer_.fill(0);
  signDataLength_ = 0;
  if (capture_.has_value()) capture_->wipe();
  capture_.reset();
  // Refused before anything reaches the pad: the customer must never sign for an amount other
  // than the caller's.
  if (!amountFits(amountText)) {
    report::noteFailure(report::Reason::BadArgument,
                        "the amount text is longer than 10 characters");
    return ORVEKA_REQUEST_FAILED;
  }
  const std::array<char, 17> amountLine = orveka::amountLine(amountText);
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
  link_.close();
  if (const LinkStatus opened = link_.open(port, speed); opened != LinkStatus::Ok) {
    link_.close();
    return callResult(CallStage::Open, opened);
  }
  const int result =
      signOnPad(signKey, *cipher, amountLine.data(), serialOut, signDataOut, trailerOut, fileName);
  // Points of a signature that did not end well go now; a good one's were taken for the capture.
  drawn_.wipe();
  return result;
}

int SignExchange::signOnPad(const KeyValue& signKey, SignDataCipher& cipher, const char* amountLine,
                            char* serialOut, std::uint8_t* signDataOut, std::uint8_t* trailerOut,
                            const char* fileName) {
  // Rounds in a row whose sign data the pad spoilt or never sent. A cable that corrupts every
  // answer would otherwise have the customer sign for ever; a retry asked for on the PC or an
  // ESC on the pad is a person's choice and starts the count again.
  UnusableSignData unusable;
  for (;;) {
    if (const LinkStatus checked = link_.deviceCheck(); checked != LinkStatus::Ok) {
      link_.close();
      return callResult(CallStage::DeviceCheck, checked);
    }
    if (const LinkStatus started =
            requestSignStart(link_, signKey, amountLine, signText::kPleaseSign,
                             signText::kBlankLine, signText::kBlankLine);
        started != LinkStatus::Ok) {
      return endExchange(started, callResult(CallStage::Request, started));
    }
    SignWindow::Shown shown = window_.show(buildsOnPc());
    keepDrawn(shown.signature);
    switch (shown.ending) {
      case SignWindow::Ending::LinkEnded:
        return endExchange(window_.linkEnding(),
                           callResult(CallStage::Request, window_.linkEnding()));
      case SignWindow::Ending::Cancelled:
        report::noteFailure(report::Reason::CancelledByOperator,
                            "the signature was cancelled on the PC");
        return endExchange(LinkStatus::Ok, ORVEKA_CANCELLED);
      case SignWindow::Ending::NobodySigned:
        report::noteFailure(report::Reason::CustomerAbsent, "nobody signed within 25 s");
        return endExchange(LinkStatus::Ok, ORVEKA_CANCELLED);
      case SignWindow::Ending::NoWindow:
        report::noteFailure(report::Reason::NoWindow, ui::kNoWindowText);
        return endExchange(LinkStatus::Ok, ORVEKA_CANCELLED);
      case SignWindow::Ending::AskedAgain:
        unusable = {};
        report::signRestarted();
        continue;
      case SignWindow::Ending::Confirmed:
        break;
    }
    if (fetchSignData(cipher, serialOut) != Fetch::Failed) break;
    // A failed port or a cancel ends the call; any other failure starts the signature over,
    // after a check that brings the pad back to idle.
    if (endsTheCall(fetchStatus_)) {
      return endExchange(fetchStatus_, callResult(CallStage::Request, fetchStatus_));
    }
    if (unusable.count(fetchStatus_)) {
      report::noteFailure(report::Reason::BadAnswer, unusable.failureText());
      return endExchange(fetchStatus_, callResult(CallStage::Request, fetchStatus_));
    }
    report::signRestarted();
    link_.closingCheck();
  }
  // The sign data is in (or the mode asks for none): the call ends with it from here.
  if (!callCancel::settle()) {
    report::noteFailure("cancelled on the PC (orveka_cancel)");
    return endExchange(LinkStatus::Ok, ORVEKA_CANCELLED);
  }

  // The picture as data is the one the BMP file gets, written or not.
  std::optional<SignRowImage> picture = savePicture(cipher, fileName);
  capture_.emplace();
  capture_->picture = picture;
  capture_->strokes.swap(drawn_.strokes);
  CaptureContext& context = capture_->context;
  std::copy_n(amountLine, context.amountLine.size() - 1, context.amountLine.begin());
  context.padSerial = padSerial_;
  context.signData.assign(signData_.begin(), signData_.begin() + signDataLength_);
  std::copy_n(signTrailer_.begin(), kSignTrailerSize, context.signTrailer.begin());
  context.startMs = window_.strokesStartUtcMs();
  context.endMs = utcNowMs();
  if (picture.has_value()) secureWipe(picture->data(), picture->size());
  std::copy_n(signData_.begin(), signDataLength_, signDataOut);
  std::copy_n(signTrailer_.begin(), kSignTrailerSize, trailerOut);
  // The BMP file's note stays whatever the closing check does.
  return endExchange(LinkStatus::Ok, signDataLength_);
}

bool SignExchange::UnusableSignData::count(LinkStatus fetched) {
  // A frame that is cut short ends in silence, so a truncated answer counts as much as a
  // spoilt one; a failure that is no answer of the pad's (the PC built nothing) does not.
  if (fetched != LinkStatus::BadFrame && fetched != LinkStatus::Timeout) {
    *this = {};
    return false;
  }
  ++rounds;
  if (fetched == LinkStatus::Timeout) sawSilence = true;
  return rounds == kUnusableSignDataRounds;
}

std::string SignExchange::UnusableSignData::failureText() const {
  const std::string times = std::to_string(kUnusableSignDataRounds);
  return std::string(sawSilence ? "the pad's sign data was bad or did not come"
                                : "the pad's sign data was bad") +
         " " + times + " times in a row (the customer was asked to sign " + times + " times)";
}

int SignExchange::endExchange(LinkStatus status, int result) {
  if (status != LinkStatus::PortFailed) link_.closingCheck();
  link_.close();
  return result;
}

SignExchange::Fetch SignExchange::fetchSignData(SignDataCipher& cipher, char* serialOut) {
  signData_.fill(0);
  signTrailer_.fill(0);
  // A mode that asks for nothing returns no sign data, not the last exchange's.
  signDataLength_ = 0;
  padSerial_.fill(0);
  fetchStatus_ = LinkStatus::Ok;
  const char mode = settings_.mode;
  if (mode != '0' && mode != '1') return Fetch::NotAsked;
  if (buildsOnPc()) {
    const bool built = buildSignData(drawn_.picture, cipher, &signDataLength_, signData_.data());
    std::copy_n(settings_.serial.begin(), kPadSerialSize, padSerial_.begin());
    std::copy_n(padSerial_.begin(), kPadSerialSize, serialOut);
    return built ? Fetch::Got : Fetch::Failed;
  }
  const LinkStatus status = requestSignData(link_, padSerial_.data(), &signDataLength_,
                                            signData_.data(), signTrailer_.data());
  fetchStatus_ = status;
  std::copy_n(padSerial_.begin(), kPadSerialSize, serialOut);
  if (status != LinkStatus::Ok) {
    signDataLength_ = 0;
    return Fetch::Failed;
  }
  return Fetch::Got;
}

std::optional<SignRowImage> SignExchange::savePicture(SignDataCipher& cipher,
                                                      const char* fileName) {
  if (buildsOnPc()) {
    if (!drawn_.picture.has_value()) return std::nullopt;
    pictureWritten_ = SignBitmapWriter::writeRowImage(*drawn_.picture, fileName) == 0;
    return drawn_.picture;
  }
  if (settings_.mode != '0' && settings_.mode != '1') return std::nullopt;
  return savePadPicture(cipher, fileName);
}

std::optional<SignRowImage> SignExchange::savePadPicture(SignDataCipher& cipher,
                                                         const char* fileName) {
  // Three steps: decrypt, decode, write. Sign data that cannot be decrypted leaves no file; a
  // frame the decoder rejects still leaves a blank picture on disk.
  std::array<std::uint8_t, kSignDataSize> plain{};
  const std::uint16_t plainLength = cipher.decrypt(
      plain.data(), static_cast<std::uint16_t>(plain.size()), signData_.data(), signDataLength_);
  if (plainLength == 0) {
    report::notePartialFailure(std::string("the BMP file was not written: ") + fileName +
                               ": the sign data cannot be decrypted");
    return std::nullopt;
  }
  SignPageImage decoded{};
  SignImageCodec().decode(plain.data(), plainLength, decoded);
  secureWipe(plain.data(), plain.size());
  pictureWritten_ = SignBitmapWriter::writePageImage(decoded, fileName) == 0;
  SignRowImage picture = SignBitmapWriter::pagePixels(decoded);
  secureWipe(decoded.data(), decoded.size());
  return picture;
}

void SignExchange::keepDrawn(CapturedSignature& shown) {
  drawn_.wipe();
  drawn_.picture = shown.picture;
  drawn_.strokes.swap(shown.strokes);
  // The picture was copied: the showing's is wiped.
  shown.wipe();
}

bool SignExchange::buildsOnPc() const {
  return settings_.mode == '0' && settings_.model->drawsSignDataOnPc;
}

std::optional<CapturedSignature> SignExchange::takeCapture() {
  std::optional<CapturedSignature> taken;
  if (capture_.has_value()) {
    taken.emplace();
    taken->takeFrom(*capture_);
    capture_.reset();
  }
  return taken;
}

}  // namespace orveka
