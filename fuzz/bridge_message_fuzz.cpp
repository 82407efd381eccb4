// The bridge's message handler: one WebSocket text message in, the reply out, with the library
// behind a stand-in that answers every call. Whatever comes, a JSON-RPC reply or nothing (a
// notification), never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "rpc_handler.h"

namespace {

using nlohmann::json;

class AnsweringPad : public orveka::bridge::PadCalls {
 public:
  std::string version() override { return "0.0.0"; }
  orveka::bridge::CallOutcome run(const orveka::bridge::PadRequest& request,
                                  const orveka::bridge::EventSink&) override {
    // Every checked request is one the library could take.
    if (request.port < 1 || request.port > 255) std::abort();
    return {request.method, request.inputs.args.size() % 2 == 0 ? 0 : -3, "refused", {}, "", ""};
  }
  int cancel() override { return 0; }
};

// A reply read as it streams past, nothing of it kept: whether it is JSON, and whether its
// top-level "jsonrpc" member is "2.0". Building the reply's tree again would cost each run as
// much as the handler's own parse.
class ReplyCheck : public json::json_sax_t {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(json::number_integer_t) override { return value(); }
  bool number_unsigned(json::number_unsigned_t) override { return value(); }
  bool number_float(json::number_float_t, const std::string&) override { return value(); }
  bool string(std::string& text) override {
    if (depth_ == 1 && atVersion_) versionIs20_ = text == "2.0";
    return value();
  }
  bool binary(json::binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(std::string& name) override {
    atVersion_ = depth_ == 1 && name == "jsonrpc";
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool versionIs20() const { return versionIs20_; }

 private:
  bool value() {
    atVersion_ = false;
    return true;
  }
  bool open() {
    ++depth_;
    atVersion_ = false;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool atVersion_ = false;
  bool versionIs20_ = false;
};

// Made once: every run's handler is fresh (a connection's wait limit does not carry over), its
// surroundings are not.
AnsweringPad& pad() {
  static AnsweringPad answering;
  return answering;
}

const orveka::bridge::RpcContext& context() {
  // The pad's methods are checked by the table of calls, e-money exports included.
  static const orveka::bridge::RpcContext made;
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orveka::bridge::RpcHandler handler(pad(), context());
  const std::string reply =
      handler.handle(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply.empty()) {
    ReplyCheck check;
    if (!json::sax_parse(reply, &check) || !check.versionIs20()) std::abort();
  }
  return 0;
}
