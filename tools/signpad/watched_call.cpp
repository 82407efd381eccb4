#include "watched_call.h"

#include <fstream>
#include <iterator>

#include "OrvekaSignPad.h"
#include "event_names.h"

namespace orveka::signpad {
namespace {

// The library's thread calls this, one event at a time; nothing escapes it.
void ORVEKA_CALL deliver(const OrvekaEvent* event, void* context) {
  if (event == nullptr || context == nullptr) return;
  try {
    const auto& sink = *static_cast<const bridge::EventSink*>(context);
    const calls::EventName* name = calls::eventNamed(event->kind);
    sink(nlohmann::json{{"kind", name != nullptr ? name->bridge : "other"},
                        {"function", event->function != nullptr ? event->function : ""},
                        {"ms", event->ms},
                        {"x", event->x},
                        {"y", event->y},
                        {"result", event->result}});
  } catch (...) {  // NOLINT(bugprone-empty-catch): an event lost is better than a call torn
  }
}

std::string signatureIn(int format) {
  // Asks for the size first, then for the bytes. No data and a size that differs between the two
  // calls both give an empty string, so a partial copy is not returned.
  const int size = orveka_last_signature(format, nullptr, 0);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (orveka_last_signature(format, bytes.data(), size) != size) return {};
  return bytes;
}

}  // namespace

WatchedCall::WatchedCall(const bridge::EventSink& onEvent, int waitLimitMs) {
  orveka_set_wait_limit(waitLimitMs);
  // The sink outlives the call: the handler is removed again before the object goes.
  orveka_set_event_handler(deliver, const_cast<bridge::EventSink*>(&onEvent));
}

WatchedCall::~WatchedCall() {
  orveka_set_event_handler(nullptr, nullptr);
}

SignatureData lastSignature(const std::string& bmpFile) {
  SignatureData data;
  data.bmp = signatureIn(ORVEKA_SIGNATURE_BMP);
  data.png = signatureIn(ORVEKA_SIGNATURE_PNG);
  data.svg = signatureIn(ORVEKA_SIGNATURE_SVG);
  data.points = signatureIn(ORVEKA_SIGNATURE_POINTS_JSON);
  data.evidence = signatureIn(ORVEKA_SIGNATURE_EVIDENCE);
  if (data.bmp.empty()) {
    std::ifstream in(bmpFile, std::ios::binary);
    if (in) data.bmp.assign(std::istreambuf_iterator<char>(in), {});
  }
  return data;
}

}  // namespace orveka::signpad
