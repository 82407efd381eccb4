#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "base/secure_wipe.h"
#include "keypad/entry_requests.h"
#include "reader/reader_exchange.h"

namespace orveka {

// A text keyed on the pad (the entry request and its answer) or typed into the window's edit box:
// what the customer number and password entries share. The caller's result area is 40 bytes.
class TextEntry : public ReaderExchange {
 public:
  static constexpr std::size_t kResultSize = 40;

  using Request = LinkStatus (*)(PadLink& link, const DisplayLines& lines);

  // result: the caller's 40-byte area. 0, -1, -2, -3 or -5.
  int run(const PadPort& port, std::uint32_t baud, char* result);

 protected:
  // window: the window whose edit box the operator may type into; request: the entry request
  // to send; prompt: its first display line.
  TextEntry(std::unique_ptr<ReaderWindow> window, Request request, const char* prompt)
      : ReaderExchange(std::move(window)), request_(request), prompt_(prompt) {}

  void forgetPadAnswer() override { secureWipe(&padAnswer_, sizeof padAnswer_); }
  LinkStatus readReply() override { return readEntryReply(padLink(), padAnswer_); }

 private:
  Request request_;
  const char* prompt_;
  EntryAnswer padAnswer_;
};

}  // namespace orveka
