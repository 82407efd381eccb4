#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "link/link_status.h"
#include "link/pad_link.h"
#include "sign/captured_signature.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/sign_data_answer.h"
#include "sign/sign_settings.h"
#include "sign/sign_window.h"

namespace orveka {

// sign_call, sign_callA and SignTest: the signature exchange with the pad (sign start, the
// window, the sign data, the BMP file and the copies into the caller's areas). The window is the
// operator's part; the exchange uses the link only while the window is down.
class SignExchange {
 public:
  // Signatures in a row whose sign data the pad spoils or does not send before the call gives
  // up with ORVEKA_REQUEST_FAILED (the header's bound on sign_call counts on it).
  static constexpr int kUnusableSignDataRounds = 3;

  SignExchange() : window_(link_) {}

  // The whole exchange on `port`, with the call's settings; every pointer is given (the exports
  // refuse a NULL one). Result: the sign data length (0 or more), -1 port, -2 device check, -3
  // sign start refused (or an amount text longer than 10 characters, before anything is sent),
  // -5 cancelled on the PC, -6 sign data keys missing or malformed (before the port is opened).
  int run(const PadPort& port, std::uint32_t speed, const SignSettings& settings,
          const char* amountText, char* serialOut, std::uint8_t* signDataOut,
          std::uint8_t* trailerOut, const char* fileName);
  // The last run wrote its picture at its file name (when it did not, an earlier file there is
  // the caller's to remove). Asked once: false afterwards, so that a call that ends before its
  // exchange finds it false.
  bool takePictureWritten() { return std::exchange(pictureWritten_, false); }

  // The signature of the last run, handed over once (and then gone from here): its picture,
  // the pen strokes after its last retry and the exchange around them. nullopt when that run failed
  // or was cancelled.
  std::optional<CapturedSignature> takeCapture();

  SignWindow& window() { return window_; }

 private:
  // How getting the sign data after the operator confirmed went.
  enum class Fetch { Got, Failed, NotAsked };

  // The count of signatures in a row that ended on the pad's unusable sign data.
  struct UnusableSignData {
    int rounds = 0;
    bool sawSilence = false;  // one of them was silence (or a frame cut short), not a bad frame
    // Counts a failed fetch that ended as `fetched`; true when the call is to give up. Any
    // other failure breaks the row.
    bool count(LinkStatus fetched);
    std::string failureText() const;
  };

  // From the opened link's device check to the closing one.
  int signOnPad(const KeyValue& signKey, SignDataCipher& cipher, const char* amountLine,
                char* serialOut, std::uint8_t* signDataOut, std::uint8_t* trailerOut,
                const char* fileName);
  Fetch fetchSignData(SignDataCipher& cipher, char* serialOut);
  // The picture of the signature: written at `fileName` and returned as data.
  std::optional<SignRowImage> savePicture(SignDataCipher& cipher, const char* fileName);
  std::optional<SignRowImage> savePadPicture(SignDataCipher& cipher, const char* fileName);
  // The closing device check brings the pad back to idle (a dead port takes none); its outcome
  // is not the call's.
  int endExchange(LinkStatus status, int result);
  bool buildsOnPc() const;
  // Takes what a showing drew as the last showing's (wiping the one before and the showing's
  // copy of the picture).
  void keepDrawn(CapturedSignature& shown);

  SignSettings settings_;  // the call's, kept until the next one
  PadLink link_;
  SignWindow window_;

  std::array<std::uint8_t, kSignDataSize> signData_{};
  std::uint16_t signDataLength_ = 0;
  std::array<std::uint8_t, kSignTrailerSize + 1> signTrailer_{};
  std::array<std::uint8_t, kPadSerialSize> padSerial_{};  // the last sign data's
  LinkStatus fetchStatus_ = LinkStatus::Ok;               // how the last sign data request ended
  bool pictureWritten_ = false;
  std::optional<CapturedSignature> capture_;
  // What the last showing of the window drew: its picture (when confirmed and built on the PC)
  // and its pen strokes. Wiped when the run ends; a good signature's go into capture_.
  CapturedSignature drawn_;
};

// Sign data made on the PC from the confirmed window's picture: framed, compressed and encrypted
// by `cipher`. True with the data and its length stored; false (nothing stored) without a picture
// or when the cipher has no keys. `signDataOut` holds at least sign_frame::kMaxSignDataLength.
bool buildSignData(const std::optional<SignRowImage>& picture, SignDataCipher& cipher,
                   std::uint16_t* lengthOut, std::uint8_t* signDataOut);

}  // namespace orveka
