/*
 * Plays the pad on its own thread: run collects request frames, handleFrame and react choose a
 * reaction, and transmit writes the resulting frames when they fall due. Other threads script it
 * by filling rules_ and customerQueue_ under mutex_; the pad's thread takes a rule when a request
 * arrives and a customer action while a request is held in waiting_. Reactions pass through
 * outgoing_, kept in order of due time. That queue, its progress counters and waiting_ are touched
 * only by the pad's thread and so need no lock.
 */
#include "sim/pad_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/pad_codes.h"
#include "settings/folder_settings_posix.h"
#include "settings/settings_store.h"
#include "sim/pad_answers.h"
#include "sim/sign_data_answer.h"
#include "sim/trace_text.h"
#include "sim/wire_frame.h"

namespace orveka::sim {
namespace {

constexpr std::size_t kReceiveCapacity = 4096;

Clock::duration msec(int ms) {
  return std::chrono::milliseconds(ms);
}

PadModel modelFromSettings() {
  FolderSettings folder;
  const SettingsStore store(folder);
  std::array<char, SettingsStore::kModelRecordSize> record{};
  store.readModel(record);
  // The record may fill the array without a closing zero, so the search for its end is bounded.
  const std::string name(record.data(), strnlen(record.data(), record.size()));
  // A stored name that is not known falls back to this model, whereas an unknown name in the
  // options is an error in the constructor.
  return padModelNamed(name).value_or(PadModel::Pdx5000);
}

Bytes bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

}  // namespace

// ---- scripting -------------------------------------------------------------------------

RuleBuilder::~RuleBuilder() {
  // The rule is handed over only here, so a chain of calls on a temporary takes effect at the end
  // of its statement, and a builder kept in a variable only when that goes out of scope.
  sim_.addRule(code_, rule_);
}
RuleBuilder& RuleBuilder::answerAfter(int ms) {
  rule_.delayMs = ms;
  return *this;
}
RuleBuilder& RuleBuilder::withPayload(Bytes payload) {
  rule_.reply = PadRule::Reply::Payload;
  rule_.payload = std::move(payload);
  return *this;
}
RuleBuilder& RuleBuilder::silent() {
  rule_.reply = PadRule::Reply::Silent;
  return *this;
}
RuleBuilder& RuleBuilder::ack() {
  rule_.reply = PadRule::Reply::Ack;
  return *this;
}
RuleBuilder& RuleBuilder::esc() {
  rule_.reply = PadRule::Reply::Esc;
  return *this;
}
RuleBuilder& RuleBuilder::eot() {
  rule_.reply = PadRule::Reply::Eot;
  return *this;
}
RuleBuilder& RuleBuilder::nak(int count) {
  rule_.reply = PadRule::Reply::Nak;
  // The count is a number of requests: with 2, two requests get a NAK and the third gets the next
  // rule or the normal reaction. A count of 0 would mean every request.
  rule_.times = count;
  return *this;
}
RuleBuilder& RuleBuilder::badCheck() {
  rule_.faults.badCheck = true;
  return *this;
}
RuleBuilder& RuleBuilder::truncated() {
  rule_.faults.truncated = true;
  return *this;
}
RuleBuilder& RuleBuilder::noiseBeforeStx() {
  rule_.faults.noiseBeforeStx = true;
  return *this;
}
RuleBuilder& RuleBuilder::oversize() {
  rule_.faults.oversize = true;
  return *this;
}
RuleBuilder& RuleBuilder::lyingLength(int delta) {
  rule_.faults.lengthDelta = delta;
  return *this;
}
RuleBuilder& RuleBuilder::dropLine() {
  rule_.faults.dropLine = true;
  return *this;
}
RuleBuilder& RuleBuilder::times(int count) {
  rule_.times = count;
  return *this;
}
RuleBuilder& RuleBuilder::always() {
  rule_.times = 0;
  return *this;
}

Customer& Customer::typesAndEnters(const std::string& text, int afterMs) {
  sim_.addCustomerAction({CustomerAction::Kind::Enter, bytesOf(text), std::nullopt, afterMs});
  return *this;
}
Customer& Customer::entersPin(const std::string& field, int afterMs) {
  // The text is passed on as it is; pinAnswer brings it to 16 bytes when the answer is built.
  return typesAndEnters(field, afterMs);
}
Customer& Customer::presentsCard(Bytes data, int afterMs) {
  sim_.addCustomerAction({CustomerAction::Kind::Enter, std::move(data), std::nullopt, afterMs});
  return *this;
}
Customer& Customer::choosesAccount(Bytes account, int afterMs) {
  // Card, account and typed text share one kind of action, and the waiting request decides the
  // answer's code.
  return presentsCard(std::move(account), afterMs);
}
Customer& Customer::signs(Signature signature, int afterMs) {
  sim_.addCustomerAction({CustomerAction::Kind::Sign, {}, std::move(signature), afterMs});
  return *this;
}
Customer& Customer::pressesEsc(int afterMs) {
  sim_.addCustomerAction({CustomerAction::Kind::PressEsc, {}, std::nullopt, afterMs});
  return *this;
}
Customer& Customer::givesUp(int afterMs) {
  sim_.addCustomerAction({CustomerAction::Kind::GiveUp, {}, std::nullopt, afterMs});
  return *this;
}

// ---- life cycle ------------------------------------------------------------------------

PadSimulator::PadSimulator(SimOptions options) : options_(std::move(options)) {
  // Failures in the constructor are left in error_ and return before the thread starts, so stop
  // finds nothing to join.
  const auto configured =
      options_.model.empty() ? std::optional(modelFromSettings()) : padModelNamed(options_.model);
  if (!configured) {
    error_ = "unknown pad model \"" + options_.model + "\"";
    return;
  }
  model_ = *configured;
  const int error = options_.devicePath.empty()
                        ? line_.openPseudoTerminal()
                        : line_.openDevice(options_.devicePath,
                                           options_.pacingBaud ? options_.pacingBaud : 38400);
  if (error != 0) {
    error_ = std::string("cannot open the line: ") + std::strerror(error);
    return;
  }
  int fds[2];
  // Both ends are non-blocking: the pad's thread reads until the pipe is empty, and wake must not
  // stall when it is full.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = "no wake-up pipe";
    line_.hangUp();
    return;
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  // Set before the thread starts, because emitTrace reads it there.
  startedAt_ = Clock::now();
  thread_ = std::thread([this] { run(); });
}

PadSimulator::~PadSimulator() {
  // The thread polls the pipe, so it has to end before the pipe is closed.
  stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void PadSimulator::stop() {
  // The flag comes before the wake-up, so that the woken thread sees it. A second call finds no
  // thread to join.
  stopping_.store(true);
  wake();
  if (thread_.joinable()) thread_.join();
}

void PadSimulator::wake() {
  if (wakeWrite_ < 0) return;
  const std::uint8_t one = 1;
  // The result does not matter: if the pipe is full, a wake-up is already pending.
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &one, 1);
}

void PadSimulator::dropLine() {
  {
    const std::lock_guard lock(mutex_);
    // Only a request: the pad's thread closes the line itself, so the descriptor does not vanish
    // while that thread is using it.
    dropRequested_ = true;
  }
  wake();
}

void PadSimulator::addRule(std::uint8_t requestCode, PadRule rule) {
  const std::lock_guard lock(mutex_);
  // Rules for one code queue up and serve in the order added. No wake-up is needed, as they are
  // looked up only when a request arrives.
  rules_[requestCode].push_back(std::move(rule));
}

void PadSimulator::addCustomerAction(CustomerAction action) {
  {
    const std::lock_guard lock(mutex_);
    customerQueue_.push_back(std::move(action));
  }
  // A request may already be waiting for just this action.
  wake();
}

void PadSimulator::forgetScript() {
  const std::lock_guard lock(mutex_);
  // Affects only what has not been taken yet: a waiting request keeps its rule, and frames already
  // scheduled still go out.
  rules_.clear();
  customerQueue_.clear();
}

void PadSimulator::clearRecords() {
  received_.clear();
  sent_.clear();
}

SignPageImage PadSimulator::lastSignaturePicture() const {
  const std::lock_guard lock(mutex_);
  return lastSignature_;
}

std::optional<PadRule> PadSimulator::takeRule(std::uint8_t code) {
  const std::lock_guard lock(mutex_);
  const auto found = rules_.find(code);
  if (found == rules_.end() || found->second.empty()) return std::nullopt;
  // Copied before the count goes down, because the last use removes the queued rule.
  PadRule rule = found->second.front();
  // A rule with times 0 is not counted down, so it stays in front and hides the rules added behind
  // it.
  if (rule.times > 0 && --found->second.front().times == 0) found->second.pop_front();
  return rule;
}

// ---- the pad's thread ------------------------------------------------------------------

void PadSimulator::run() {
  std::array<std::uint8_t, kReceiveCapacity> buffer{};
  FrameAssembler assembler(buffer.data(), buffer.size());
  Clock::time_point frameStart{};
  bool inFrame = false;

  while (!stopping_.load()) {
    {
      std::unique_lock lock(mutex_);
      if (dropRequested_) {
        dropRequested_ = false;
        lock.unlock();
        line_.hangUp();
      }
    }
    const Clock::time_point now = Clock::now();
    // Tried on each pass, since the fitting action may be scripted long after the request came in.
    if (waiting_) startCustomerAction(now);
    transmit(Clock::now());

    // Microseconds, so that paced bytes keep their spacing at 38400 baud.
    long long timeoutUs = 1'000'000;
    if (const auto due = nextDue()) {
      // Rounded up: rounding down could wake the loop just before the frame is due and make it
      // spin with a zero timeout.
      const auto left = std::chrono::ceil<std::chrono::microseconds>(*due - Clock::now()).count();
      timeoutUs = std::clamp<long long>(left, 0, 1'000'000);
    }
    // ppoll skips a negative descriptor, which is what line_.fd() gives after a hang-up.
    pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {line_.fd(), POLLIN, 0}};
    if (lineFull_) {
      // The library is not reading: wait until the line takes bytes again.
      fds[1].events |= POLLOUT;
      // The frame in progress is overdue, which would make the timeout zero. This floor of 10 ms
      // prevents a busy loop, and POLLOUT ends the wait sooner when there is room.
      timeoutUs = std::max(timeoutUs, 10'000LL);
    }
    const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000),
                           static_cast<long>(timeoutUs % 1'000'000 * 1000)};
    // Interrupted, for instance by a signal: revents cannot be relied on, so start the pass again.
    if (::ppoll(fds, 2, &timeout, nullptr) < 0) continue;
    if (fds[0].revents != 0) {
      std::uint8_t sink[64];
      // Emptied completely, or the next ppoll would return at once. Several wake-ups may merge
      // into one.
      while (::read(wakeRead_, sink, sizeof sink) > 0) {
      }
    }
    if ((fds[1].revents & POLLIN) == 0) continue;
    std::uint8_t chunk[512];
    const long got = line_.read(chunk, sizeof chunk);
    for (long i = 0; i < got; ++i) {
      // Only an STX outside a frame starts one; the same value inside a frame is passed on as part
      // of it.
      if (!inFrame && chunk[i] == code::kStx) {
        inFrame = true;
        frameStart = Clock::now();
      }
      if (!inFrame) continue;  // noise before STX
      if (!assembler.push(chunk[i])) continue;
      RecordedFrame frame;
      frame.bytes.assign(buffer.begin(),
                         buffer.begin() + static_cast<std::ptrdiff_t>(assembler.stored()));
      frame.status = assembler.result();
      frame.startedAt = frameStart;
      frame.at = Clock::now();
      // The next frame reuses the same buffer, so the bytes had to be copied out above. One chunk
      // may hold the end of one frame and the start of another.
      assembler = FrameAssembler(buffer.data(), buffer.size());
      inFrame = false;
      handleFrame(std::move(frame));
    }
  }
}

void PadSimulator::handleFrame(RecordedFrame frame) {
  emitTrace("PC>PAD", frame);
  const bool good = frame.status == LinkStatus::Ok;
  // Payload, code and time are taken out before the frame is moved into received_.
  const Bytes request = frame.payload();
  const std::uint8_t code = frame.code();
  const Clock::time_point now = frame.at;
  received_.add(std::move(frame));

  if (!good || request.empty()) {
    // A damaged or empty frame gets its NAK at once and uses up no rule.
    schedule(now, {code::kNak}, {});
    return;
  }
  switch (code) {
    case code::kNak: {
      // The library did not get the last answer whole: the pad sends it again, as it should have
      // been unless a rule for NAK says otherwise.
      const auto rule = takeRule(code::kNak);
      // A rule that keeps the default reply goes on to the repeat below and lends it its delay and
      // faults.
      if (rule && rule->reply != PadRule::Reply::Default) return react(code, request, *rule, now);
      if (lastAnswer_.empty()) return;
      const Bytes again = lastAnswer_;
      return schedule(now + msec(rule ? std::max(rule->delayMs, 0) : 0), again,
                      rule ? rule->faults : FrameFaults{});
    }
    case code::kAck:
      return;
    case code::kEot:
      // Ends the wait for the customer; frames already queued still go out.
      waiting_.reset();
      return;
    default:
      break;
  }
  // A new request: whatever the pad was doing for the last one is abandoned.
  if (sentOfFront_ == 0)
    outgoing_.clear();
  else
    outgoing_.erase(outgoing_.begin() + 1, outgoing_.end());
  // A frame already partly on the line was kept above, as cutting it would leave the library with
  // half a frame. The waiting request goes, so that a late customer action cannot answer it.
  waiting_.reset();
  // Without a rule, a default PadRule gives the well-behaved reaction with its own timing.
  react(code, request, takeRule(code).value_or(PadRule{}), now);
}

void PadSimulator::react(std::uint8_t code, const Bytes& request, const PadRule& rule,
                         Clock::time_point now) {
  // An unset delay of -1 counts as 0 here; reactions with a timing of their own look at
  // rule.delayMs again below.
  const Clock::time_point at = now + msec(std::max(rule.delayMs, 0));
  switch (rule.reply) {
    case PadRule::Reply::Silent:
      return;
    case PadRule::Reply::Ack:
      return schedule(at, {code::kAck}, rule.faults);
    case PadRule::Reply::Nak:
      return schedule(at, {code::kNak}, rule.faults);
    case PadRule::Reply::Esc:
      return schedule(at, {code::kEsc}, rule.faults);
    case PadRule::Reply::Eot:
      return schedule(at, {code::kEot}, rule.faults);
    case PadRule::Reply::Payload:
      return schedule(at, rule.payload, rule.faults);
    case PadRule::Reply::Default:
      break;
  }

  // The well-behaved pad.
  if (code == code::kDeviceCheck || isTextDelivery(code)) {
    schedule(at, {code::kAck}, rule.faults);
    // The cancel delivery doubles as the card cancel request, answered once a card is shown.
    if (code == code::kTransCancel) waiting_ = Waiting{code, request, now, PadRule{}};
    return;
  }
  if (code == code::kSignDataRequest) {
    std::unique_ptr<SettingsBackend> keys;
    // One key given in the options is enough to use the options for both; otherwise the keys come
    // from the settings folder.
    if (!options_.signKey.empty() || !options_.signMasterKey.empty()) {
      keys = std::make_unique<SignKeySettings>(options_.signKey, options_.signMasterKey);
    } else {
      keys = std::make_unique<FolderSettings>();
    }
    return schedule(
        at,
        signDataAnswer(lastSignaturePicture(), options_.serialNumber, options_.signTrailer, *keys),
        rule.faults);
  }
  if (const auto data = dataAnswerOf(code)) {
    // A rule's delay replaces the usual one, even when it is 0: an issuer info request is normally
    // answered after 200 ms, but with "after 50" after 50 ms.
    const Clock::time_point when = now + msec(rule.delayMs >= 0 ? rule.delayMs : data->delayMs);
    // This answer does not use the table's length of 0: type "01" brings 345 bytes of filler,
    // which makes 348 with the code and the type.
    const Bytes answer = code == code::kBeforeTransApp ? beforeTransAppAnswer("01", {})
                                                       : fixedAnswer(data->code, data->length, {});
    return schedule(when, answer, rule.faults);
  }
  if (code == code::kSignStart || code == code::kSignStartPdx5000 || customerAnswerOf(code)) {
    // Taken without a word; the answer comes when the customer acts.
    waiting_ = Waiting{code, request, now, rule};
    return;
  }
  // The QR picture, the library's end code and anything unknown: taken, not answered.
  if (rule.faults.dropLine) outgoing_.push_back({at, {}, {}, true});
}

void PadSimulator::startCustomerAction(Clock::time_point now) {
  const bool signStart =
      waiting_->code == code::kSignStart || waiting_->code == code::kSignStartPdx5000;
  CustomerAction action;
  {
    const std::lock_guard lock(mutex_);
    // Takes the first action that fits, not simply the first. Those passed over keep their place
    // for a later request.
    const auto fitting = std::find_if(customerQueue_.begin(), customerQueue_.end(),
                                      [&](const CustomerAction& a) { return a.fits(signStart); });
    // The request stays in waiting_ and is tried again on the next pass.
    if (fitting == customerQueue_.end()) return;
    action = *fitting;
    customerQueue_.erase(fitting);
    // A repeating action goes to the back, so several of them take turns.
    if (action.repeat) customerQueue_.push_back(action);
  }
  // Copied before the reset, because the request and the faults are still used below.
  const Waiting waiting = *waiting_;
  waiting_.reset();
  const int delayMs = waiting.rule.delayMs >= 0 ? waiting.rule.delayMs : action.delayMs;
  // The delay runs from the arrival of the request. With a delay of 100 ms, an action scripted 300
  // ms after the request is already late and goes out at once.
  const Clock::time_point at = std::max(now, waiting.since + msec(delayMs));
  const FrameFaults& faults = waiting.rule.faults;

  switch (action.kind) {
    case CustomerAction::Kind::PressEsc:
      return schedule(at, {code::kEsc}, faults);
    case CustomerAction::Kind::GiveUp:
      return schedule(at, {code::kEot}, faults);
    case CustomerAction::Kind::Sign: {
      const Signature& signature = *action.signature;
      {
        const std::lock_guard lock(mutex_);
        // Kept for the sign data request that may follow. The lock is needed because
        // lastSignaturePicture can be called from other threads.
        lastSignature_ = signature.picture();
      }
      Clock::time_point when = at;
      const auto point = [&](PenPoint p) {
        // Both reports of a point share one due time and go out in the order they are queued here.
        if (sendsPointTwice(model_)) schedulePen(when, code::kPenAlt, p);
        schedulePen(when, code::kPen, p);
        when += msec(options_.penGapMs);
      };
      for (const Stroke& stroke : signature.strokes()) {
        for (const PenPoint& p : stroke) point(p);
        // Each stroke ends with a pen-up point, which takes a gap of its own like any other point.
        point({code::kPenUp, code::kPenUp});
      }
    }
      return;
    case CustomerAction::Kind::Enter:
      // An empty answer means that the waiting code has no customer answer, and nothing is sent.
      if (const Bytes answer = answerFor(waiting.code, waiting.request, action); !answer.empty()) {
        schedule(at, answer, faults);
      }
      return;
  }
}

Bytes PadSimulator::answerFor(std::uint8_t code, const Bytes&, const CustomerAction& action) {
  const auto kind = customerAnswerOf(code);
  if (!kind) return {};
  switch (kind->code) {
    case code::kEntryAnswer:
      return entryAnswer(action.data);
    case code::kPinAnswer:
      return pinAnswer(action.data);
    case code::kCardAnswer:
      return cardAnswer(action.data);
    case code::kAccountAnswer: {
      // Unlike the entry and card answers, this one has no length digits: the data follows the
      // code directly.
      Bytes out{code::kAccountAnswer};
      out.insert(out.end(), action.data.begin(), action.data.end());
      return out;
    }
    default:
      return fixedAnswer(kind->code, kind->fixedLength, action.data);
  }
}

void PadSimulator::schedule(Clock::time_point due, const Bytes& payload,
                            const FrameFaults& faults) {
  Outgoing out;
  out.due = due;
  out.payload = payload;
  out.dropAfter = faults.dropLine;
  // Dropping the line without a truncated frame drops it in place of the frame.
  if (!faults.dropLine || faults.truncated) out.bytes = wireFrame(payload, faults);
  // Goes in before the first frame due later, so frames due at the same time keep their order. A
  // front frame partly sent is skipped, because sentOfFront_ counts into its bytes and must not
  // come to refer to another frame.
  const auto later = std::find_if(outgoing_.begin() + (sentOfFront_ > 0 ? 1 : 0), outgoing_.end(),
                                  [&](const Outgoing& o) { return o.due > due; });
  outgoing_.insert(later, std::move(out));
}

void PadSimulator::schedulePen(Clock::time_point due, std::uint8_t code, PenPoint point) {
  // Added at the back without a search, as the points of a signature come with rising due times.
  // The payload stays empty, so pen frames do not replace lastAnswer_.
  outgoing_.push_back({due, wirePenFrame(code, point.x, point.y), {}, false});
}

std::optional<Clock::time_point> PadSimulator::nextDue() const {
  if (outgoing_.empty()) return std::nullopt;
  const Outgoing& front = outgoing_.front();
  // A frame not yet begun waits for both its own time and the end of the frame before it.
  if (sentOfFront_ == 0) return std::max(front.due, lineFreeAt_);
  if (options_.pacingBaud == 0) return front.due;
  // The next byte of a paced frame.
  return frontStartedAt_ + std::chrono::microseconds(static_cast<long long>(sentOfFront_) *
                                                     10'000'000 / options_.pacingBaud);
}

void PadSimulator::transmit(Clock::time_point now) {
  while (!outgoing_.empty() && line_.isOpen()) {
    Outgoing& front = outgoing_.front();
    if (sentOfFront_ == 0) {
      // A paced frame waits for the line to finish the one before it.
      if (std::max(front.due, lineFreeAt_) > now) return;
      // Pacing counts from the real start, so a frame that starts late is still spread out at the
      // line's speed.
      frontStartedAt_ = now;
      // Recorded when it starts, not when it is scheduled, so a reply abandoned before then is not
      // in sent_. A bare line drop has no bytes and leaves no record.
      if (!front.bytes.empty()) {
        RecordedFrame record;
        record.bytes = front.bytes;
        record.startedAt = record.at = now;
        emitTrace("PAD>PC", record);
        sent_.add(std::move(record));
      }
    }
    std::size_t allowed = front.bytes.size();
    if (options_.pacingBaud != 0) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(now - frontStartedAt_).count();
      // Ten bits a byte: at 38400 baud, 1000 microseconds after the start allow 1000 * 38400 /
      // 10,000,000 = 3 bytes, plus the one that may go at once, so 4.
      allowed = std::min<std::size_t>(
          allowed, static_cast<std::size_t>(elapsed) * options_.pacingBaud / 10'000'000 + 1);
    }
    if (allowed > sentOfFront_) {
      const long n = line_.write(front.bytes.data() + sentOfFront_, allowed - sentOfFront_);
      if (n < 0) {
        line_.hangUp();
        return;
      }
      sentOfFront_ += static_cast<std::size_t>(n);
      // The line took fewer bytes than offered, so run waits for room before the next try.
      lineFull_ = sentOfFront_ < allowed;
    }
    if (sentOfFront_ < front.bytes.size()) return;  // paced, or the line is full
    // Keeps the payload and not the bytes sent, so a repeat after a NAK does not carry over the
    // faults of the first sending.
    if (!front.payload.empty()) lastAnswer_ = front.payload;
    // Read before pop_front destroys the frame that front refers to.
    const bool drop = front.dropAfter;
    // A paced frame keeps the line busy for its full length, 15.6 ms for 60 bytes at 38400 baud,
    // even though its last byte is handed over a little earlier.
    lineFreeAt_ = options_.pacingBaud == 0
                      ? now
                      : frontStartedAt_ +
                            std::chrono::microseconds(static_cast<long long>(front.bytes.size()) *
                                                      10'000'000 / options_.pacingBaud);
    outgoing_.pop_front();
    sentOfFront_ = 0;
    if (drop) {
      line_.hangUp();
      return;
    }
  }
}

void PadSimulator::emitTrace(const char* direction, const RecordedFrame& frame) {
  if (!options_.trace) return;
  const double seconds = std::chrono::duration<double>(frame.at - startedAt_).count();
  // Only the library's frames feed the context, and before the description, so a request is
  // described with itself already taken in.
  if (std::string_view(direction) == "PC>PAD") traceContext_.follow(frame.bytes);
  for (const std::string& line : describeFrame(frame, traceContext_)) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9.3f %s ", seconds, direction);
    // Called on the pad's thread, so a slow callback delays the pad's answers.
    options_.trace(stamp + line);
  }
}

}  // namespace orveka::sim
