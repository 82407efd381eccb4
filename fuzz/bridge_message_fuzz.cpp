// The bridge's message handler: one WebSocket text message in, the reply out, with the library
// behind a stand-in that answers every call. Whatever comes, a JSON-RPC reply or nothing (a
// notification), never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "rpc_handler.h"

namespace {

class AnsweringPad : public orveka::bridge::PadCalls {
 public:
  std::string version() override { return "0.0.0"; }
  orveka::bridge::CallOutcome run(const orveka::bridge::PadRequest& request,
                                  const orveka::bridge::EventSink&) override {
    // Every checked request is one the library could take.
    if (request.port < 1 || request.port > 255) std::abort();
    return {request.method, request.texts.size() % 2 == 0 ? 0 : -3, "refused", {}, ""};
  }
  int cancel() override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnsweringPad pad;
  orveka::bridge::RpcContext context;
  context.ebExport = [](const std::string& name) -> std::optional<orveka::bridge::EbExportShape> {
    if (name == "EbTransCan") return orveka::bridge::EbExportShape{{"TEXT", "AMOUNT"}, 1};
    return std::nullopt;
  };
  orveka::bridge::RpcHandler handler(pad, context);
  const std::string reply =
      handler.handle(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply.empty()) {
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    if (parsed.is_discarded() || parsed["jsonrpc"] != "2.0") std::abort();
  }
  return 0;
}
