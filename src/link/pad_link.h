#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "link/frame_codec.h"
#include "link/link_status.h"
#include "link/serial_port.h"

namespace orveka {

class KeyValue;
class SettingsStore;

// The serial connection to the pad: opened on the caller's port for one exported call, closed on
// every way out. Used by one thread at a time (the controller, or the reader it starts and stops).
class PadLink {
 public:
  static constexpr std::size_t kFrameBufferSize = 2048;

  explicit PadLink(const SettingsStore& settings) : settings_(settings) {}
  ~PadLink();
  PadLink(const PadLink&) = delete;
  PadLink& operator=(const PadLink&) = delete;

  // Opens port (low 8 bits) at 9600, 19200 or (any other value) 38400, 8N1, no handshaking.
  LinkStatus open(std::uint32_t port, std::uint32_t baud);
  LinkStatus close();
  bool isOpen() const { return port_.isOpen(); }

  // Discards bytes left from an earlier exchange: waits at most 100 ms for input, then reads
  // until the line is empty.
  void drainInput();
  // 0xA0 "99", answered by ACK; at most three attempts.
  LinkStatus deviceCheck();

  static std::uint8_t xorSum(const std::uint8_t* bytes, std::uint16_t count) {
    return orveka::xorSum(bytes, count);
  }
  // Ok once the port has taken the frame; PortFailed (and the failure noted) when it failed.
  LinkStatus sendFrame(const std::uint8_t* payload, std::uint16_t count);
  LinkStatus sendCode(std::uint8_t code);
  // One frame into buffer; Ok, Timeout (silence longer than timeoutMs before a byte, or the wait
  // was interrupted), BadFrame, or PortFailed at once when the port failed (noted).
  LinkStatus receiveFrame(std::uint8_t* buffer, std::size_t capacity, std::uint32_t timeoutMs);
  // receiveFrame, skipping pen frames.
  LinkStatus receiveReply(std::uint8_t* buffer, std::size_t capacity, std::uint32_t timeoutMs);
  static std::uint8_t replyCode(const std::uint8_t* buffer) { return buffer[3]; }
  // How a receive ended, for a failure note: "no answer", "bad frame", "NAK", "reply 0x41".
  static std::string replyText(LinkStatus status, const std::uint8_t* buffer);
  // "3 tries: NAK, NAK, NAK" from the count and the replies of each.
  static std::string triesText(int count, const std::string& replies);
  // Notes "the <request's name> (0x..) was <what>" as the call's failure.
  static void noteRequestFailure(std::uint8_t command, const std::string& what);

  // The signature exchange. Sign start: 0xA7 (PDX-5000) or 0xA1, "00", the 16 digits of the
  // sign-data key and four display lines; Ok when the pad stays silent for 100 ms (it took the
  // request), CancelledOnPad on ESC, BadFrame after three sends answered otherwise.
  LinkStatus requestSignStart(const KeyValue& signKey, const char* line1, const char* line2,
                              const char* line3, const char* line4);
  // Sign data: 0xA2 answered by 0xB2 (serial, length, sign data, one byte, the 32-byte trailer
  // when the pad sends one). `signDataOut` holds kSignDataSize bytes; an answer that states more,
  // or more than its frame carries, is a bad answer. The trailer stays untouched when absent.
  LinkStatus requestSignData(std::uint8_t* serialOut, std::uint16_t* lengthOut,
                             std::uint8_t* signDataOut, std::uint8_t* trailerOut);
  static constexpr std::size_t kSignDataSize = 1536;
  static constexpr std::size_t kSerialSize = 16;
  static constexpr std::size_t kTrailerSize = 32;
  // One pen event within 100 ms: kind '1' and the frame's two coordinate bytes. Models other
  // than the PDX-5000 send each point twice; the first frame is read and dropped.
  LinkStatus readPenEvent(char* kind, std::uint8_t* x, std::uint8_t* y);

  // Ends a receive under way on another thread at once (it reports Timeout); every later wait
  // does the same until clearInterrupt. This is how a reader is stopped without sitting out its
  // receive time-out.
  void interruptWaits() { port_.interrupt(); }
  void clearInterrupt() { port_.clearInterrupt(); }

  // orveka_cancel (any thread): the wait under way, every later wait and pause until the link is
  // opened again end at once with CancelledOnPc. False, and nothing done, while the exchange may
  // not be given up.
  bool cancelWaits();
  bool cancelRequested() const { return cancelRequested_.load(std::memory_order_acquire); }
  // An exchange whose request is on the pad and whose answer must be taken (an e-money request
  // may move money) is not given up: cancelWaits refuses until the link is opened again.
  void refuseCancel() { cancellable_.store(false, std::memory_order_release); }
  // The protocol's fixed pauses, cut short by cancelWaits; false when cancelled.
  bool pause(std::uint32_t ms);

  std::uint8_t* frameBuffer() { return frameBuffer_.data(); }
  const SettingsStore& settings() const { return settings_; }

  // Request operations set it before their send loop and count it down.
  std::int32_t retryCounter = 0;
  // Cleared by some request operations, for their own use.
  std::int32_t auxCounter = 0;

 private:
  // The port failed under an exchange: the failure is noted, naming the port.
  LinkStatus portFailed(const char* doing, int error);
  // A wait that orveka_cancel ended (noted).
  LinkStatus cancelledOnPc();

  const SettingsStore& settings_;
  SerialPort port_;
  std::string portLabel_;  // the open port as messages name it
  std::atomic<bool> cancellable_{true};
  std::atomic<bool> cancelRequested_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::array<std::uint8_t, kFrameBufferSize> frameBuffer_{};
};

// Waits on the calling thread; the protocol's fixed pauses.
void pauseMs(std::uint32_t ms);

}  // namespace orveka
