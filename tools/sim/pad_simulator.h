#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/frame_codec.h"
#include "report/frame_text.h"
#include "sim/customer_action.h"
#include "sim/frame_log.h"
#include "sim/pad_answers.h"
#include "sim/pad_line.h"
#include "sim/pad_model.h"
#include "sim/pad_rule.h"
#include "sim/signature.h"

namespace orveka::sim {

struct SimOptions {
  // Empty: the model held by the Sign-Model setting (PDX-5000 when there is none).
  std::string model;
  // Empty: a new pseudo-terminal. Else a serial device to serve.
  std::string devicePath;
  // 0: bytes go out as fast as the line takes them. 9600, 19200 or 38400: paced at 10 bits a
  // byte, as on a cable.
  std::uint32_t pacingBaud = 0;
  // Sign-Key and Sign-MasterKey for the sign data; empty: read from the settings store.
  std::string signKey;
  std::string signMasterKey;
  // The pad's serial number (16 bytes in the sign data answer).
  std::string serialNumber = "SIM0000000000001";
  // Whether the sign data answer carries the 32-byte trailer.
  bool signTrailer = true;
  // Gap between pen points; 0 sends them at the line's full rate.
  int penGapMs = 5;
  // Readable trace lines (UTF-8; PIN fields and card data masked, keys never shown).
  std::function<void(const std::string&)> trace;
};

class PadSimulator;

// Scripts the pad's reaction to the next request(s) with one code; takes effect at the end of
// the statement that builds it:  sim.on(code::kDeviceCheck).nak(2);
// sim.on(code::kEntryRequest).answerAfter(150).esc();
class RuleBuilder {
 public:
  RuleBuilder(PadSimulator& sim, std::uint8_t code) : sim_(sim), code_(code) {}
  ~RuleBuilder();
  RuleBuilder(const RuleBuilder&) = delete;
  RuleBuilder& operator=(const RuleBuilder&) = delete;

  RuleBuilder& answerAfter(int ms);
  RuleBuilder& withPayload(Bytes payload);
  RuleBuilder& silent();
  RuleBuilder& ack();
  RuleBuilder& esc();
  RuleBuilder& eot();
  RuleBuilder& nak(int count = 1);  // NAK to the next `count` requests
  RuleBuilder& badCheck();
  RuleBuilder& truncated();
  RuleBuilder& noiseBeforeStx();
  RuleBuilder& oversize();
  RuleBuilder& lyingLength(int delta = -1);
  RuleBuilder& dropLine();
  RuleBuilder& times(int count);
  RuleBuilder& always();

 private:
  PadSimulator& sim_;
  std::uint8_t code_;
  PadRule rule_;
};

// What the customer does at the pad; each action serves the next request that waits for one.
class Customer {
 public:
  explicit Customer(PadSimulator& sim) : sim_(sim) {}
  Customer& typesAndEnters(const std::string& text, int afterMs = 300);
  // The 16-byte PIN field the pad sends (a shorter text is filled up with 'F').
  Customer& entersPin(const std::string& field, int afterMs = 300);
  Customer& presentsCard(Bytes data, int afterMs = 300);
  Customer& choosesAccount(Bytes account, int afterMs = 300);
  Customer& signs(Signature signature, int afterMs = 300);
  Customer& pressesEsc(int afterMs = 300);
  Customer& givesUp(int afterMs = 300);

 private:
  PadSimulator& sim_;
};

// A virtual pad on its own thread: answers every request as a well-behaved pad does unless
// scripted otherwise, and records every frame it receives.
class PadSimulator {
 public:
  explicit PadSimulator(SimOptions options = {});
  ~PadSimulator();
  PadSimulator(const PadSimulator&) = delete;
  PadSimulator& operator=(const PadSimulator&) = delete;

  // False when the line could not be opened (error() says why).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& devicePath() const { return line_.devicePath(); }
  PadModel model() const { return model_; }

  RuleBuilder on(std::uint8_t requestCode) { return RuleBuilder(*this, requestCode); }
  Customer& customer() { return customer_; }
  void addRule(std::uint8_t requestCode, PadRule rule);
  void addCustomerAction(CustomerAction action);
  // Drops every scripted rule and customer action not yet used up, as a fresh pad would have.
  void forgetScript();

  // Frames received from the library, in order.
  std::vector<RecordedFrame> received() const { return received_.all(); }
  // Frames the pad sent, in order (pen frames included).
  std::vector<RecordedFrame> sent() const { return sent_.all(); }
  std::size_t receivedCount(std::uint8_t code) const { return received_.count(code); }
  // Payloads of every received frame with `code`, and the codes of all, in order.
  std::vector<Bytes> receivedPayloads(std::uint8_t code) const {
    std::vector<Bytes> out;
    for (const RecordedFrame& frame : received()) {
      if (frame.code() == code) out.push_back(frame.payload());
    }
    return out;
  }
  std::vector<std::uint8_t> receivedCodes() const {
    std::vector<std::uint8_t> out;
    for (const RecordedFrame& frame : received()) out.push_back(frame.code());
    return out;
  }
  // The nth (1-based) received frame with `code`, waiting at most `timeout`.
  std::optional<RecordedFrame> waitForFrame(
      std::uint8_t code, std::size_t nth = 1,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const {
    return received_.waitFor(code, nth, timeout);
  }
  std::optional<RecordedFrame> waitForSent(
      std::uint8_t code, std::size_t nth = 1,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const {
    return sent_.waitFor(code, nth, timeout);
  }
  void clearRecords();

  // The picture of the last signature drawn (blank before any).
  SignPageImage lastSignaturePicture() const;

  // Hangs up the line now.
  void dropLine();
  // Ends the thread; the destructor does it too.
  void stop();

 private:
  struct Outgoing {
    Clock::time_point due;
    Bytes bytes;
    Bytes payload;  // what a repeat after NAK sends again; empty for pen frames
    bool dropAfter = false;
  };
  struct Waiting {
    std::uint8_t code;
    Bytes request;
    Clock::time_point since;
    PadRule rule;  // delay and faults for the customer's answer
  };

  void run();
  void wake();
  void handleFrame(RecordedFrame frame);
  void react(std::uint8_t code, const Bytes& request, const PadRule& rule, Clock::time_point now);
  void startCustomerAction(Clock::time_point now);
  void schedule(Clock::time_point due, const Bytes& payload, const FrameFaults& faults);
  void schedulePen(Clock::time_point due, std::uint8_t code, PenPoint point);
  void transmit(Clock::time_point now);
  std::optional<Clock::time_point> nextDue() const;
  Bytes answerFor(std::uint8_t code, const Bytes& request, const CustomerAction& action);
  std::optional<PadRule> takeRule(std::uint8_t code);
  void emitTrace(const char* direction, const RecordedFrame& frame);

  SimOptions options_;
  PadModel model_ = PadModel::Pdx5000;
  std::string error_;
  PadLine line_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  Clock::time_point startedAt_;

  mutable std::mutex mutex_;  // rules_, customerQueue_, lastSignature_, dropRequested_
  std::map<std::uint8_t, std::deque<PadRule>> rules_;
  std::deque<CustomerAction> customerQueue_;
  SignPageImage lastSignature_{};
  bool dropRequested_ = false;

  // Owned by the simulator's thread.
  report::FrameContext traceContext_;
  std::deque<Outgoing> outgoing_;
  std::size_t sentOfFront_ = 0;
  Clock::time_point frontStartedAt_{};
  Clock::time_point lineFreeAt_{};
  Bytes lastAnswer_;  // payload of the last frame sent
  bool lineFull_ = false;
  std::optional<Waiting> waiting_;

  FrameLog received_;
  FrameLog sent_;
  Customer customer_{*this};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace orveka::sim
