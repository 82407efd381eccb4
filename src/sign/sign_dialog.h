#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/pad_codes.h"
#include "link/pad_link.h"
#include "reader/reader_thread.h"
#include "sign/captured_signature.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_frame.h"
#include "sign/codec/sign_image_codec.h"
#include "sign/codec/sign_images.h"
#include "sign/pen_recording.h"
#include "sign/sign_canvas.h"
#include "sign/sign_data_answer.h"
#include "sign/sign_settings.h"
#include "ui/presentation/background_dialog.h"

namespace orveka {

// sign_call, sign_callA and SignTest: the signature exchange with the pad and the signature
// window (template 4007) in which the operator watches the customer sign and confirms, asks
// again or cancels.
//
// While the window is up, the pen reader thread is the only user of the link; it draws each pen
// point into the canvas and drives the pen-up and no-signature timers. The controller uses the
// link again only after stopReader has waited for the reader's finished event.
class SignDialog : public BackgroundDialog {
 public:
  static constexpr int kTemplateId = 4007;
  static constexpr int kSignArea = 4008;
  static constexpr int kRetryButton = 4001;
  static constexpr unsigned kPenUpTimer = 100;
  static constexpr unsigned kNoSignatureTimer = 200;
  static constexpr std::uint32_t kPenUpMs = 1000;
  static constexpr std::uint32_t kNoSignatureMs = 25000;

  SignDialog();
  ~SignDialog() override;

  // The whole exchange on `port`, with the call's settings. Result: the sign data length (0 or
  // more), -1 port, -2 device check, -3 sign start refused (or an amount text longer than 10
  // characters, or a missing argument, before anything is sent), -5 cancelled on the PC, -6 sign
  // data keys missing or malformed (before the port is opened). A call that writes no new picture
  // at `fileName` (any failure, sign data of length 0, a write that fails) removes the file an
  // earlier call left there, so that it is never taken for this signature; the result stays as it
  // is.
  int run(const PadPort& port, std::uint32_t speed, const SignSettings& settings,
          const char* amountText, char* serialOut, std::uint8_t* signDataOut,
          std::uint8_t* trailerOut, const char* fileName);

  // Sign data made on the PC from drawnImage: the picture framed, compressed and encrypted by
  // `cipher`. True with the data and its length stored; false (nothing stored) without a picture
  // or when the cipher has no keys. `signDataOut` holds at least sign_frame::kMaxSignDataLength.
  bool buildSignData(SignDataCipher& cipher, std::uint16_t* lengthOut, std::uint8_t* signDataOut);

  // Clears the first-point, ink, pen-up, retry and drawing-stopped flags before a new signature.
  void resetState();
  // A pen point (x, y) of the current stroke, whose previous point is (lastX, lastY).
  void drawSegment(std::uint8_t x, std::uint8_t y, std::uint8_t lastX, std::uint8_t lastY);

  void startReader();
  void stopReader();
  bool readerIdle() const { return penReader_.idle(); }

  // The signature of the last run, handed over once (and then gone from here): its picture and
  // the pen strokes after its last retry. nullopt when that run failed or was cancelled.
  std::optional<CapturedSignature> takeCapture();

  // What the signature area shows now.
  SignCanvas canvasSnapshot() const;
  const std::optional<SignRowImage>& drawnImage() const { return drawnImage_; }

  PadLink link;

  std::atomic<std::int32_t> retryRequested{0};
  std::atomic<std::int32_t> drawingStopped{0};

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(unsigned id) override;
  void OnCommand(int controlId) override;
  bool itemPicture(int controlId, int* width, int* height,
                   std::vector<std::uint8_t>* rows) const override;

 private:
  // Getting the sign data after the operator confirmed; false to start the signature over.
  enum class Fetch { Got, Failed, NotAsked };
  int exchange(const PadPort& port, std::uint32_t speed, const char* amountText, char* serialOut,
               std::uint8_t* signDataOut, std::uint8_t* trailerOut, const char* fileName);
  Fetch fetchSignData(SignDataCipher& cipher, char* serialOut);
  void savePadSignature(SignDataCipher& cipher, const char* fileName);
  void finish(SignDataCipher& cipher, std::uint8_t* signDataOut, std::uint8_t* trailerOut,
              const char* fileName);
  bool buildsOnPc() const;
  void penReaderMain();
  void takePenPoint(std::uint8_t x, std::uint8_t y);
  void attachButtons() { buttonsAttached_ = true; }
  void detachButtons() { buttonsAttached_ = false; }

  SignSettings settings_;  // the call's, kept until the next one

  // The exchange.
  std::array<char, 17> amountLine_{};
  std::array<std::uint8_t, kPadSerialSize> padSerial_{};
  std::array<std::uint8_t, kSignDataSize> signData_{};
  std::uint16_t signDataLength_ = 0;
  std::array<std::uint8_t, kSignTrailerSize + 1> signTrailer_{};
  SignPageImage decodedImage_{};
  std::uint16_t decodeResult_ = 0;  // the decrypted length; kept, not acted on
  // What the BMP writer answered for the last signature; the call's result does not depend on it.
  std::int32_t bitmapResult_ = 0;
  bool bitmapWritten_ = false;  // this call wrote the picture at its path
  SignImageCodec decoder_;

  // Sign data built on the PC; the areas take the longest frame and its encryption.
  std::optional<SignRowImage> drawnImage_;
  SignPageImage pageImage_{};
  std::array<std::uint8_t, sign_frame::kMaxSignDataLength> frameBuffer_{};
  std::array<std::uint8_t, sign_frame::kMaxSignDataLength> cipherBuffer_{};
  std::int32_t frameLength_ = 0;
  SignImageCodec encoder_;

  // The window.
  mutable std::mutex canvasMutex_;
  SignCanvas canvas_;
  std::atomic<std::int32_t> firstPointDrawn_{0};
  std::atomic<std::int32_t> inkPresent_{0};
  std::atomic<std::int32_t> penIsUp_{0};
  std::uint8_t lastX_ = code::kPenUp;  // reader thread only
  std::uint8_t lastY_ = code::kPenUp;
  bool buttonsAttached_ = false;

  // The signature as data: the strokes of the signature under way, and what a successful run
  // keeps for takeCapture.
  PenRecording penRecording_;
  std::optional<CapturedSignature> capture_;
  void keepCapture(const std::optional<SignRowImage>& picture);
  void dropCapture();

  // The pen reader.
  ReaderThread penReader_;
  // A failed port or a cancel on the PC that ended the reader and the window with it.
  std::atomic<LinkStatus> penReaderEndedBy_{LinkStatus::Ok};
  // How the last sign-data exchange ended.
  LinkStatus fetchStatus_ = LinkStatus::Ok;
};

}  // namespace orveka
