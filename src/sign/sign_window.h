#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/pad_codes.h"
#include "link/link_status.h"
#include "link/pad_link.h"
#include "reader/reader_thread.h"
#include "sign/captured_signature.h"
#include "sign/codec/sign_images.h"
#include "sign/formats/sign_strokes.h"
#include "sign/gathered_arrival.h"
#include "sign/pen_recording.h"
#include "sign/sign_canvas.h"
#include "ui/presentation/background_dialog.h"

namespace orveka {

// The signature window (template 4007), in which the operator watches the customer sign and
// confirms, asks again or cancels; its pen-up timer confirms and its no-signature timer cancels
// on their own.
//
// While it is up, its pen reader thread is the only user of the link: it starts once the window
// has set itself up, draws each pen point into the canvas and drives the two timers. The exchange
// has the link back once show() returns, after the reader has been joined. The canvas and the
// strokes take every point as it comes; what the window shows of them (the redraw, the buttons ink
// enables) and the no-signature timer's restart follow at the gathering cadence, and at once at a
// pen-up and as the reader ends, so a caller's event handler, which has each point as it comes,
// costs no window work.
class SignWindow : public BackgroundDialog {
 public:
  static constexpr int kTemplateId = 4007;
  static constexpr int kSignArea = 4008;
  static constexpr int kRetryButton = 4001;
  static constexpr unsigned kPenUpTimer = 100;
  static constexpr unsigned kNoSignatureTimer = 200;
  static constexpr std::uint32_t kPenUpMs = 1000;
  static constexpr std::uint32_t kNoSignatureMs = 25000;
  // While the pen moves, the points that came in this time are shown together: about 33
  // redraws a second; and a reader nobody watches wakes once for them instead of once a point.
  static constexpr std::uint32_t kGatherMs = 30;

  // How one showing ended.
  enum class Ending {
    Confirmed,     // the confirm button, Enter or the pen-up timer
    AskedAgain,    // the retry button: the signature starts over
    Cancelled,     // cancel, Esc, close
    NobodySigned,  // the no-signature timer: nothing was drawn for kNoSignatureMs
    NoWindow,      // no window could be made (no desktop)
    LinkEnded,     // the port failed or orveka_cancel came: linkEnding() says which
  };

  explicit SignWindow(PadLink& link);
  ~SignWindow() override;

  // How one showing ended, and what it drew: the canvas when it was confirmed with keepPicture
  // (none otherwise) and the pen strokes of this showing. Handed over: none stay in the window.
  struct Shown {
    Ending ending = Ending::Cancelled;
    CapturedSignature signature;
  };
  // Shows the window for a signature the pad has begun and reads its pen until the window ends.
  Shown show(bool keepPicture);
  // What ended the last showing that ended LinkEnded.
  LinkStatus linkEnding() const { return readerEndedBy_.load(); }
  // When the last showing's strokes begin (their times count from here): UTC, ms since 1970.
  std::int64_t strokesStartUtcMs() const { return recording_.startUtcMs(); }

  // A pen point (x, y) of the current stroke, whose previous point is (lastX, lastY), drawn and
  // shown.
  void drawSegment(std::uint8_t x, std::uint8_t y, std::uint8_t lastX, std::uint8_t lastY);
  // What the signature area shows now.
  SignCanvas canvasSnapshot() const;
  bool readerIdle() const { return reader_.idle(); }

  // Set by the retry button until the next showing.
  std::atomic<std::int32_t> retryRequested{0};
  // Set once the window ends: the reader draws no further point.
  std::atomic<std::int32_t> drawingStopped{0};
  // Set when the no-signature timer ended the showing.
  std::atomic<bool> nobodySigned{false};

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(unsigned id) override;
  void OnCommand(int controlId) override;
  bool itemPicture(int controlId, int* width, int* height,
                   std::vector<std::uint8_t>* rows) const override;

 private:
  // Wipes the picture and strokes a showing left here.
  void forget();
  // How the showing that DoModal ended with `ended` ended.
  Ending endingOf(std::intptr_t ended) const;
  void startReader();
  void stopReader() { reader_.stop(); }
  using Clock = std::chrono::steady_clock;
  void readPen();
  // One gather of the pen's frames, noted so that their arrival can be reckoned.
  void gatherPoints();
  // `arrived`: when the frame was whole on the line (the pen-up timer counts from there).
  void takePenPoint(std::uint8_t x, std::uint8_t y, Clock::time_point arrived);
  // The segment into the canvas; the window learns of it at the next showDrawing.
  void inkSegment(std::uint8_t x, std::uint8_t y, std::uint8_t lastX, std::uint8_t lastY);
  // Tells the window what was drawn since it was last told (the picture, the buttons).
  void showDrawing();
  // The reader's side: shows the drawing and restarts the no-signature timer for the points
  // taken, when a gather's time has passed since it last did, or now with `now`.
  void catchUp(bool now);

  PadLink& link_;
  bool keepPicture_ = false;
  std::optional<SignRowImage> picture_;

  // What inkSegment drew that showDrawing has not told the window yet.
  struct Unshown {
    bool picture = false;
    bool confirm = false;         // ink: the confirm button
    bool retryAndCancel = false;  // ink after a pen-up
  };

  mutable std::mutex canvasMutex_;  // guards canvas_ and unshown_
  SignCanvas canvas_;
  Unshown unshown_;
  std::atomic<std::int32_t> penIsUp_{0};

  // The pen reader's own: the stroke's last point, and the strokes for the signature as data.
  std::uint8_t lastX_ = code::kPenUp;
  std::uint8_t lastY_ = code::kPenUp;
  PenRecording recording_;
  GatheredArrival arrival_;
  Clock::time_point caughtUpAt_{};
  bool pointsSinceCatchUp_ = false;  // the no-signature timer has not been restarted for them
  ReaderThread reader_;
  // A failed port or a cancel on the PC that ended the reader and the window with it.
  std::atomic<LinkStatus> readerEndedBy_{LinkStatus::Ok};
};

}  // namespace orveka
