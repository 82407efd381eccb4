// Figures for signpad serve, the browser bridge, against the pad simulator on a pseudo-terminal:
// how long after a pen frame's last byte is on the line a WebSocket client on the loopback has
// its notification (targets: median under 2 ms, p99 under 10 ms); the bridge's CPU and memory
// while idle (targets: under 0.01 % CPU, RSS under 20 MB); and what a call through the bridge
// adds to the same call made directly (target: under 5 ms).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr unsigned kPort = 5;
constexpr int kSignatures = 10;
constexpr int kCalls = 20;

double at(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// signpad serve as a child process; its first line on stdout is its address.
struct Bridge {
  pid_t pid = -1;
  unsigned short port = 0;

  bool start() {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string padPort = std::to_string(kPort);
    const char* argv[] = {ORVEKA_SIGNPAD, "serve",         "--port", "0",
                          "--pad-port",   padPort.c_str(), nullptr};
    const int spawned = posix_spawn(&pid, ORVEKA_SIGNPAD, &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) return false;
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port = static_cast<unsigned short>(std::atoi(line.c_str() + colon + 1));
    return port != 0;
  }
  ~Bridge() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // CPU seconds (user + system) and resident kB, from /proc.
  double cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
    double user = 0;
    double system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  long rssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  }
};

class Client {
 public:
  Client(unsigned short port, const std::string& token) : ws_(io_) {
    tcp::resolver resolver(io_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.next_layer().set_option(tcp::no_delay(true));
    ws_.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
      request.set(beast::http::field::sec_websocket_protocol, "orveka.v1");
      request.set(beast::http::field::authorization, "Bearer " + token);
    }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/v1");
  }
  // A call; `onEvent` is given each notification with the moment it was read.
  json call(const std::string& method, const json& params,
            const std::function<void(const json&, Clock::time_point)>& onEvent = nullptr) {
    ws_.write(asio::buffer(
        json{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}}.dump()));
    for (;;) {
      beast::flat_buffer buffer;
      ws_.read(buffer);
      const auto now = Clock::now();
      json message = json::parse(beast::buffers_to_string(buffer.data()));
      if (message.value("method", "") == "event") {
        if (onEvent) onEvent(message["params"], now);
        continue;
      }
      return message;
    }
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  int id_ = 0;
};

// Three strokes of 60 points, as the handler's own benchmark draws them.
orveka::sim::Signature signature() {
  std::vector<orveka::sim::Stroke> strokes;
  for (int s = 0; s < 3; ++s) {
    orveka::sim::Stroke stroke;
    for (int i = 0; i < 60; ++i) {
      stroke.push_back(
          {static_cast<std::uint8_t>(2 + 2 * i), static_cast<std::uint8_t>(6 + 18 * s + (i % 10))});
    }
    strokes.push_back(stroke);
  }
  return orveka::sim::Signature::fromStrokes(strokes);
}

double medianMs(const std::function<bool()>& call) {
  std::vector<double> times;
  for (int i = 0; i < kCalls; ++i) {
    const auto start = Clock::now();
    if (!call()) return -1;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return at(times, 0.5);
}

}  // namespace

int main() {
  using namespace orveka;
  ::setenv("ORVEKA_UI", "headless", 1);
  test::TempSettings settings;
  settings.setModel("PDX-5000");  // one frame per pen point
  test::storeTestSignKeys(settings);
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  Bridge bridge;
  if (!bridge.start()) {
    std::fprintf(stderr, "signpad serve did not start\n");
    return 1;
  }
  std::string token;
  settings.get("Bridge-Token", &token);
  Client client(bridge.port, token);

  // Pen frame on the line -> its notification read by the client.
  const sim::Signature drawn = signature();
  std::vector<double> latencies;
  for (int i = 0; i < kSignatures; ++i) {
    pad.clearRecords();
    pad.customer().signs(drawn, 100);
    std::vector<Clock::time_point> arrived;
    const json reply = client.call("sign", {{"amount", "5000"}}, [&](const json& e, auto now) {
      if (e["kind"] == "pen" || e["kind"] == "penUp") arrived.push_back(now);
    });
    if (!reply.contains("result")) {
      std::fprintf(stderr, "sign through the bridge failed: %s\n", reply.dump().c_str());
      return 1;
    }
    std::vector<Clock::time_point> sent;
    for (const sim::RecordedFrame& frame : pad.sent()) {
      if (frame.isPen()) sent.push_back(frame.at);
    }
    if (sent.size() != arrived.size()) {
      std::fprintf(stderr, "the pad sent %zu pen frames, the client had %zu notifications\n",
                   sent.size(), arrived.size());
      return 1;
    }
    for (std::size_t p = 0; p < sent.size(); ++p) {
      latencies.push_back(std::chrono::duration<double, std::milli>(arrived[p] - sent[p]).count());
    }
  }
  std::printf(
      "pen frame on the line -> notification at a WebSocket client, %zu points in %d "
      "signatures:\n",
      latencies.size(), kSignatures);
  std::printf("  median %6.3f ms   p99 %6.3f ms   max %6.3f ms   (targets: < 2 ms, < 10 ms)\n",
              at(latencies, 0.5), at(latencies, 0.99), at(latencies, 1.0));

  // A call without a customer, directly and through the bridge: the text delivery to the pad.
  const double direct = medianMs([] { return ResEbTermInstal(kPort, 38400, "bench") == 0; });
  const double bridged = medianMs([&] {
    return client.call("eb", {{"export", "ResEbTermInstal"}, {"args", {"bench"}}})
        .contains("result");
  });
  std::printf(
      "ResEbTermInstal, median of %d: directly %.3f ms, through the bridge %.3f ms: "
      "%+.3f ms (target: < 5 ms more)\n",
      kCalls, direct, bridged, bridged - direct);

  // Idle: one client connected, nothing asked, for 10 s.
  const double cpuBefore = bridge.cpuSeconds();
  const auto idleStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleStart).count();
  const double idleCpu = bridge.cpuSeconds() - cpuBefore;
  std::printf(
      "bridge idle for %.0f s with a client connected: %.4f %% CPU (target < 0.01 %%; "
      "resolution %.0f ms), RSS %ld kB (target < 20 MB)\n",
      idleSeconds, 100.0 * idleCpu / idleSeconds,
      1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)), bridge.rssKb());
  return 0;
}
