// The bridge's message handler and access rules, without a pad: a request in, a reply out, and
// what would have reached the library.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "access_policy.h"
#include "base64.h"
#include "bridge_metrics.h"
#include "call_ledger.h"
#include "eb_exports.h"
#include "request_rate.h"
#include "rpc_handler.h"

namespace orveka::bridge {
namespace {

using nlohmann::json;

// The library's stand-in: what reached it, and what it answers.
class RecordingPad : public PadCalls {
 public:
  // The id test below expects this exact text back in `result.version`.
  std::string version() override { return "9.9.9"; }
  // Keeps a copy of the request before answering, so a test can check both what got through and
  // how often. The event sink is left unused: a call made through this pad sends no events, and
  // its whole answer is `outcome`.
  CallOutcome run(const PadRequest& request, const EventSink&) override {
    requests.push_back(request);
    return outcome;
  }
  int cancel() override {
    // The count, not the returned 1, is what shows whether a cancel got past the handler's own
    // checks.
    ++cancels;
    return 1;
  }
  // In order of arrival. Empty after a request means that the handler answered without calling
  // `run`.
  std::vector<PadRequest> requests;
  int cancels = 0;
  // A success unless a test puts another outcome here before it calls `reply`. By position: the
  // library function, its result, its error line, the members to merge into the reply, and last
  // the reason that a failure carries as `error.data.reason`.
  CallOutcome outcome{"keypad_call", 0, "", json{{"number", "1234"}}, "number 1234", ""};
};

// Runs requests through a real RpcHandler over the recording pad. GoogleTest builds a new fixture
// for each test, so recorded requests, the outcome and changes to the context do not leak from one
// test to the next.
class Handler : public ::testing::Test {
 protected:
  Handler() {
    // Differs from the ports the tests name (3, for example), so a request that falls back to the
    // default can be told from one that chose its port.
    context_.defaultPort = 7;
    context_.status = [] { return json{{"busy", false}}; };
  }
  // Makes a new handler for each request, so what a handler remembers between requests, such as
  // the wait limit, is lost here; tests of that call `take` on one handler. An empty reply text
  // becomes a null json, which is how the tests see that nothing was to be sent.
  json reply(const std::string& text) {
    RpcHandler handler(pad_, context_);
    const std::string out = handler.handle(text);
    return out.empty() ? json() : json::parse(out);
  }
  RecordingPad pad_;
  RpcContext context_;
};

// The codes also fix the order of the checks: text that does not parse, then the envelope, then
// the method name, then its params. A `notAfter` of 1000 is well formed but one second after the
// start of 1970, hence kExpired, while 0 and "1" are bad params. The port 18446744073709551615 is
// 2^64-1, which would turn into -1 if it were narrowed to a signed number before the range check.
TEST_F(Handler, RefusesWhatIsNotAGoodRequestAndNothingReachesThePad) {
  const struct {
    const char* request;
    int code;
  } table[] = {
      {"not json", kParseError},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"keypad\"", kParseError},
      {"[]", kInvalidRequest},
      {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"keypad\"}]", kInvalidRequest},
      {"42", kInvalidRequest},
      {"{}", kInvalidRequest},
      {R"({"jsonrpc":"1.0","id":1,"method":"keypad"})", kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":7})", kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"keypad"})", kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":[1],"method":"keypad"})", kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":true,"method":"keypad"})", kInvalidRequest},
      {R"({"jsonrpc":"2.0","id":1,"method":"format_disk"})", kMethodNotFound},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":[1]})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":"1","documentDigest":"ab"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":"1","documentDigest":
          "zz23456789012345678901234567890123456789012345678901234567890123"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":"x"})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"prot":3}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"port":0}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"port":256}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"port":"3"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"port":3.5}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"port":18446744073709551615}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"speed":1200}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign"})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":12000}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":"12a"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":"12345678901"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"rf","params":{"amount":""}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"pin","params":{"text":null}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"pin","params":{"text":"a\u0000b"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"qr","params":{"picture":"not base64!"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"qr","params":{"picture":"QUJD","prefix":"0"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"cashic","params":{"accounts":[]}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"cashic","params":{"accounts":["1",2]}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"cashic","params":{"accounts":["1","2","3","4","5","6","7","8","9","10","11"]}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"eb","params":{"export":"EbFormat","args":[]}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"eb","params":{"export":"EbTransCan","args":["x"]}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"eb","params":{"export":"EbTransCan","args":["x","1.5"]}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"setWaitLimit","params":{"milliseconds":-1}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"setWaitLimit","params":{}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"version","params":{"x":1}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"callId":""}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"callId":"a b"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"callId":7}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"callId":"xé"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"callId":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"notAfter":"1"}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"notAfter":0}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"notAfter":1000}})", kExpired},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"resumeMs":30001}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"resumeMs":-1}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"attach","params":{}})", kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"attach","params":{"callId":"a","afterSeq":-1}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"callStatus","params":{"callId":"a","x":1}})",
       kInvalidParams},
      {R"({"jsonrpc":"2.0","id":1,"method":"cancel","params":{"callId":"a!"}})", kInvalidParams},
  };
  for (const auto& row : table) {
    // Names the failing row; without it a failure would show only the two codes.
    SCOPED_TRACE(row.request);
    const json answer = reply(row.request);
    // Must stay an ASSERT: `answer` is const, and reading a missing member of a const json with
    // `[]` is undefined. It also covers a null json, which contains nothing.
    ASSERT_TRUE(answer.contains("error")) << answer;
    EXPECT_EQ(answer["error"]["code"], row.code);
    EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
    EXPECT_EQ(answer["jsonrpc"], "2.0");
  }
  // Checked after the loop because the pad gathers over all rows. The last row is a cancel with a
  // bad callId, so the count of cancels is tested as well.
  EXPECT_TRUE(pad_.requests.empty());
  EXPECT_EQ(pad_.cancels, 0);
}

TEST_F(Handler, EchoesEveryIdAJsonRpcRequestMayHave) {
  // Null counts as an id here, so it gets a reply; only a request without the member is a
  // notification.
  for (const char* id : {"1", "-3", "1.5", "1e300", "\"abc\"", "\"\"", "null"}) {
    SCOPED_TRACE(id);
    const json answer =
        reply(std::string(R"({"jsonrpc":"2.0","method":"version","id":)") + id + "}");
    // Compares parsed values rather than text, so 1e300 may be printed in another form as long as
    // it is the same number.
    EXPECT_EQ(answer["id"], json::parse(id));
    EXPECT_EQ(answer["result"]["version"], "9.9.9");
  }
}

// Both requests lack an `id`. The unknown method gets no error reply either, and the single
// recorded request shows that the known one was still run.
TEST_F(Handler, ANotificationIsRunWithoutAReply) {
  EXPECT_TRUE(reply(R"({"jsonrpc":"2.0","method":"keypad"})").is_null());
  EXPECT_TRUE(reply(R"({"jsonrpc":"2.0","method":"nope"})").is_null());
  EXPECT_EQ(pad_.requests.size(), 1u);
}

// Works on `take`, the step that checks a request and hands it back as a call, so the pad is not
// run. One handler serves the whole test because the wait limit set near the end has to be seen by
// the call after it.
TEST_F(Handler, HandsTheLibraryEachMethodsCheckedInputs) {
  RpcHandler handler(pad_, context_);
  // Joins the method and its params into a request and returns the checked call. If the handler
  // refused it, the empty PadRequest stands in, so the expectations that follow fail in plain
  // words instead of an empty optional being read. `*step.reply` is evaluated only when the
  // expectation fails, and then there is a reply.
  const auto take = [&](const std::string& params, const std::string& method) {
    RpcStep step = handler.take(R"({"jsonrpc":"2.0","id":5,"method":")" + method +
                                R"(","params":)" + params + "}");
    EXPECT_FALSE(step.reply) << *step.reply;
    return step.call.value_or(PadRequest{});
  };
  const PadRequest sign = take(R"({"amount":"12000"})", "sign");
  EXPECT_EQ(sign.method, "sign");
  EXPECT_EQ(sign.port, 7);  // the bridge's default
  // The request names no speed, so this is the default.
  EXPECT_EQ(sign.speed, 38400);
  EXPECT_EQ(sign.inputs.amount, "12000");
  // 128 hexadecimal digits must come through unchanged; the table above refuses "ab" and a digest
  // with a z in it.
  const std::string digest(128, 'c');
  EXPECT_EQ(
      take(R"({"amount":"1","documentDigest":")" + digest + "\"}", "sign").inputs.documentDigest,
      digest);
  const PadRequest rf = take(R"({"amount":"0","port":3,"speed":9600})", "rf");
  EXPECT_EQ(rf.port, 3);
  EXPECT_EQ(rf.speed, 9600);
  EXPECT_EQ(take(R"({"text":"PIN please"})", "pin").inputs.text, "PIN please");
  const PadRequest qr = take(R"({"picture":"QUJD"})", "qr");
  // The picture arrives as base64 and is already decoded in the request: "QUJD" is "ABC".
  EXPECT_EQ(qr.inputs.picture, "ABC");
  // The default when the request has no prefix; a prefix of "0" is refused in the table above.
  EXPECT_EQ(qr.inputs.prefix, "00");
  const PadRequest cashic = take(R"({"accounts":["111","222"],"tail":"01"})", "cashic");
  EXPECT_EQ(cashic.inputs.accounts.at(1), "222");
  EXPECT_EQ(cashic.inputs.tail, "01");
  const PadRequest eb = take(R"({"export":"EbTransCan","args":["x","1000"]})", "eb");
  // Stops the test here, as the next line reads through the pointer.
  ASSERT_NE(eb.inputs.ebExport, nullptr);
  EXPECT_STREQ(eb.inputs.ebExport->name, "EbTransCan");
  EXPECT_EQ(eb.inputs.args.at(1), "1000");
  const PadRequest balance = take(R"({"export":"EbAmtBfCheck"})", "eb");
  ASSERT_NE(balance.inputs.ebExport, nullptr);
  EXPECT_STREQ(balance.inputs.ebExport->name, "EbAmtBfCheck");
  // These three take no inputs of their own, so empty params are enough.
  for (const char* method : {"keypad", "keypadPin", "password"}) {
    EXPECT_EQ(take("{}", method).method, method);
  }
  // The wait limit is this connection's, for its calls that follow.
  const json previous = json::parse(*handler
                                         .take(R"({"jsonrpc":"2.0","id":1,"method":"setWaitLimit",
                                                   "params":{"milliseconds":1500}})")
                                         .reply);
  // The handler answers setWaitLimit itself, with the limit that held before: 0, as none had been
  // set. The keypad call taken next then carries 1500.
  EXPECT_EQ(previous["result"]["previous"], 0);
  EXPECT_EQ(take("{}", "keypad").waitLimit, 1500);
}

// `take` returns one of three things: a reply that is ready to send, a call for the pad, or a
// query about a call named by its id. This test checks which one each request becomes and what it
// carries.
TEST_F(Handler, CallIdsDeadlinesAndQueriesAreTakenApart) {
  RpcHandler handler(pad_, context_);
  // A fixed clock makes the deadline testable to the millisecond: with now at 1000000, a
  // `notAfter` of 1000000 is still in time and 999999 is too late. `handler` is used below only
  // for requests that have no deadline.
  context_.unixMs = [] { return 1'000'000LL; };
  RpcHandler timed(pad_, context_);
  RpcStep step = timed.take(
      R"({"jsonrpc":"2.0","id":1,"method":"sign","params":{"amount":"5","callId":"pay-1_A",
          "notAfter":1000000,"resumeMs":30000}})");
  ASSERT_TRUE(step.call);
  EXPECT_EQ(step.call->callId, "pay-1_A");
  EXPECT_EQ(step.call->notAfter, 1'000'000);
  // The largest value taken: 30001 is refused in the table above.
  EXPECT_EQ(step.call->resumeMs, 30000);
  // A deadline one millisecond gone is refused before the pad.
  step = timed.take(R"({"jsonrpc":"2.0","id":1,"method":"keypad","params":{"notAfter":999999}})");
  // A refused request must leave no call behind, or the caller could still run it.
  EXPECT_FALSE(step.call);
  EXPECT_EQ(json::parse(*step.reply)["error"]["code"], kExpired);
  // The value a call gets when its request does not name `resumeMs`.
  EXPECT_EQ(handler.take(R"({"jsonrpc":"2.0","id":1,"method":"keypad"})").call->resumeMs, 5000);
  step = handler.take(
      R"({"jsonrpc":"2.0","id":2,"method":"attach","params":{"callId":"c","afterSeq":41}})");
  ASSERT_TRUE(step.query);
  EXPECT_EQ(step.query->kind, CallQuery::Kind::Attach);
  EXPECT_EQ(step.query->afterSeq, 41u);
  step = handler.take(R"({"jsonrpc":"2.0","id":2,"method":"cancel","params":{"callId":"c"}})");
  // A cancel that names a callId comes back as a query for the caller to carry out, so
  // `pad_.cancels` stays 0. The cancel without an id, tested further down, goes to the pad at
  // once.
  ASSERT_TRUE(step.query);
  EXPECT_EQ(step.query->kind, CallQuery::Kind::Cancel);
  EXPECT_EQ(pad_.cancels, 0);
  // Only what the pad sees makes two requests one call.
  PadRequest a;
  a.method = "sign";
  a.inputs.amount = "12";
  PadRequest b = a;
  // The deadline, the resume time and the wait limit say how a call is waited for, not what it
  // does, so a repeat that differs only in them must still have the same fingerprint.
  b.notAfter = 5;
  b.resumeMs = 1;
  b.waitLimit = 9;
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
  // `a` has the amount "12" and no text, `b` the amount "1" and the text "2". Joined without a
  // separator both would read "12", so this fails if the fingerprint does not keep its fields
  // apart.
  b.inputs.amount = "1";
  b.inputs.text = "2";
  EXPECT_NE(a.fingerprint(), b.fingerprint());
}

// The outcome is turned into its reply member once, and each reply then wraps that kept text with
// its own id. The `replayed` mark stands beside `result`, not inside it, so a client that compares
// results sees no difference. The é in the serial checks that text outside ASCII survives being
// kept.
TEST_F(Handler, AKeptOutcomeIsRepliedAsTheSameBytes) {
  const CallOutcome outcome{"sign_call", 296, "", json{{"serial", "S\u00e9"}}, "", ""};
  const std::string member = RpcHandler::outcomeMember(outcome);
  const json first = json::parse(RpcHandler::outcomeReply(1, member, false));
  const json again = json::parse(RpcHandler::outcomeReply("r", member, true));
  EXPECT_EQ(first["result"], again["result"]);
  EXPECT_FALSE(first.contains("replayed"));
  EXPECT_EQ(again["replayed"], true);
  // A direct reply to a call must equal the one built from the kept member, or the first answer
  // and a later one could drift apart.
  EXPECT_EQ(json::parse(RpcHandler::callReply(1, outcome)), first);
  const json status = json::parse(RpcHandler::callStatusReply(3, "done", member));
  EXPECT_EQ(status["result"]["state"], "done");
  // A status reply holds the whole member one level down, under `outcome`, so the same kept text
  // serves here too.
  EXPECT_EQ(status["result"]["outcome"]["result"], first["result"]);
}

// Times are passed in rather than read from a clock, so fifteen minutes pass without waiting. Call
// number i closes i seconds after `t0`, which gives each entry an age that can be worked out
// below.
TEST(BridgeLedger, KeepsTheLast64OutcomesFor15Minutes) {
  CallLedger ledger;
  const auto t0 = CallLedger::Clock::time_point{} + std::chrono::hours(1);
  const std::chrono::milliseconds eventsKept{30'000};
  // 70 closed calls against room for 64: the first six, c0 to c5, are dropped and c6 to c69 stay.
  for (int i = 0; i < 70; ++i) {
    const std::string id = "c" + std::to_string(i);
    ledger.open(id, "f", "");
    ledger.event(id, 1, "e");
    ledger.close(id, "\"result\":{}", t0 + std::chrono::seconds(i));
  }
  EXPECT_EQ(ledger.size(), 64u);
  EXPECT_EQ(ledger.find("c5"), nullptr);  // the oldest went first
  ASSERT_NE(ledger.find("c6"), nullptr);
  // Events go sooner than outcomes. At 40 s c6 is 34 s old, past the 30 s for events, so it loses
  // them but keeps its outcome; c69 closes at 69 s and keeps both.
  ledger.prune(t0 + std::chrono::seconds(40), eventsKept);
  EXPECT_TRUE(ledger.find("c6")->events.empty());
  EXPECT_FALSE(ledger.find("c69")->events.empty());
  // c10 closed at 10 s and is now exactly 15 minutes old, which is already too old; c11 is one
  // second younger and stays.
  ledger.prune(t0 + std::chrono::minutes(15) + std::chrono::seconds(10), eventsKept);
  EXPECT_EQ(ledger.find("c10"), nullptr);
  EXPECT_NE(ledger.find("c11"), nullptr);
  // What is left has lost its events by now (c69, the youngest, is about 14 minutes old), so the
  // next thing to expire is the outcome of c11, the oldest one.
  ASSERT_TRUE(ledger.nextExpiry(eventsKept));
  EXPECT_EQ(*ledger.nextExpiry(eventsKept),
            t0 + std::chrono::seconds(11) + std::chrono::minutes(15));
  // A running call is never pushed out, and one for every id.
  ledger.open("running", "f", "");
  // None of these calls is closed, so making room for them must not cost `running` its entry,
  // although it is older than all 70.
  for (int i = 0; i < 70; ++i) ledger.open("n" + std::to_string(i), "f", "");
  EXPECT_NE(ledger.find("running"), nullptr);
  // 64 characters is the longest id; the request table refuses other characters, such as a space
  // or "!".
  EXPECT_FALSE(CallLedger::validId(std::string(65, 'a')));
  EXPECT_TRUE(CallLedger::validId(std::string(64, 'a')));
}

TEST_F(Handler, ALibraryFailureIsAnErrorWithItsResultAndErrorLine) {
  // A negative result becomes a JSON-RPC error whose code is the library's result and whose
  // message is its error line.
  pad_.outcome =
      CallOutcome{"keypad_call", -1, "COM7 (/dev/ttyUSB0): cannot open", {}, "", "PORT_NOT_FOUND"};
  json answer = reply(R"({"jsonrpc":"2.0","id":"k","method":"keypad"})");
  EXPECT_EQ(answer["id"], "k");
  EXPECT_EQ(answer["error"]["code"], -1);
  EXPECT_EQ(answer["error"]["message"], "COM7 (/dev/ttyUSB0): cannot open");
  // The library's reason, for a client that must tell a port that failed from a busy library.
  EXPECT_EQ(answer["error"]["data"]["reason"], "PORT_NOT_FOUND");
  // With no error line the message is made from the function and its result, since a reply must
  // not carry an empty message.
  pad_.outcome = CallOutcome{"keypad_call", -5, "", {}, "", ""};
  EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":2,"method":"keypad"})")["error"]["message"],
            "keypad_call returned -5");
  // A positive result is a success. The outcome's own members, here `serial`, stand in the reply
  // next to `result` and `function`.
  pad_.outcome = CallOutcome{"sign_call", 296, "", json{{"serial", "S"}}, "", ""};
  answer = reply(R"({"jsonrpc":"2.0","id":3,"method":"sign","params":{"amount":"1"}})");
  EXPECT_EQ(answer["result"]["result"], 296);
  EXPECT_EQ(answer["result"]["function"], "sign_call");
  EXPECT_EQ(answer["result"]["serial"], "S");
}

TEST_F(Handler, CancelIsRefusedWhileAnotherOriginsCallRuns) {
  bool mine = true;
  // Holds `mine` by reference, so the assignment below changes the answer without setting the
  // callback again.
  context_.mayCancel = [&mine] { return mine; };
  EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":1,"method":"cancel"})")["result"]["cancelled"], true);
  mine = false;
  EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":1,"method":"cancel"})")["error"]["code"], kNotAllowed);
  // Only the permitted cancel got to the pad; the refused one was answered by the handler.
  EXPECT_EQ(pad_.cancels, 1);
}

// The rows fix which rule wins. A bad Host is refused even with the right token or a listed
// origin. Then a token that was presented decides: a wrong one is refused even from a listed
// origin, and the right one is accepted even from an unlisted one. Only without a token does the
// origin count, and a request with neither is refused.
TEST(BridgeAccess, HostsOriginsAndTokens) {
  const std::string token(64, 'a');
  const AccessPolicy policy({"https://pos.example.com", "http://localhost:3000"}, token, 47810);
  using V = AccessPolicy::Verdict;
  const std::string bearer = "Bearer " + token;
  // The token as an entry in the list of WebSocket subprotocols, because a page's WebSocket cannot
  // set an Authorization header.
  const std::string offered = "orveka.v1, orveka.token." + token;
  const struct {
    const char* host;
    // Empty when the request has no Origin header, as from a program that is not a browser; the
    // text "null" is a header that was sent, and is refused as an origin.
    std::optional<std::string_view> origin;
    // Owns its text, since some rows build it on the spot and a view of that temporary would
    // dangle by the time the loop runs. The origins are literals, so a view is enough for them.
    std::optional<std::string> authorization;
    std::string protocols;
    V verdict;
  } table[] = {
      {"127.0.0.1:47810", "https://pos.example.com", std::nullopt, "", V::Allowed},
      {"localhost", "http://localhost:3000", std::nullopt, "", V::Allowed},
      // The bridge's own origin is any program's to send: worth nothing without the token.
      {"[::1]:47810", "http://127.0.0.1:47810", std::nullopt, "orveka.v1", V::OwnPageNoToken},
      {"LOCALHOST:47810", "http://[::1]:47810", std::nullopt, "", V::OwnPageNoToken},
      {"127.0.0.1:47810", "http://127.0.0.1:47810", bearer, "", V::Allowed},
      {"127.0.0.1:47810", "http://127.0.0.1:47810", std::nullopt, offered, V::Allowed},
      {"127.0.0.1:47810", "https://evil.example", bearer, "", V::Allowed},
      {"127.0.0.1:47810", "https://pos.example.com", "Bearer " + std::string(64, 'b'), "",
       V::WrongToken},
      {"127.0.0.1:47810", "https://pos.example.com.evil.net", std::nullopt, "", V::OriginRefused},
      {"127.0.0.1:47810", "http://pos.example.com", std::nullopt, "", V::OriginRefused},
      {"127.0.0.1:47810", "null", std::nullopt, "", V::OriginRefused},
      {"127.0.0.1:47810", "http://127.0.0.1:47811", std::nullopt, "", V::OriginRefused},
      {"rebound.example.com:47810", "https://pos.example.com", std::nullopt, "", V::BadHost},
      {"127.0.0.1.evil.net", std::nullopt, bearer, "", V::BadHost},
      {"localhost:abc", std::nullopt, bearer, "", V::BadHost},
      {"", std::nullopt, bearer, "", V::BadHost},
      {"127.0.0.1:47810", std::nullopt, bearer, "", V::Allowed},
      {"127.0.0.1:47810", std::nullopt, std::nullopt, offered, V::Allowed},
      {"127.0.0.1:47810", std::nullopt, std::nullopt, "", V::NoToken},
      {"127.0.0.1:47810", std::nullopt, std::nullopt, "orveka.v1", V::NoToken},
      {"127.0.0.1:47810", std::nullopt, "Basic abc", "", V::NoToken},
      {"127.0.0.1:47810", std::nullopt, "Bearer " + std::string(64, 'b'), "", V::WrongToken},
      {"127.0.0.1:47810", std::nullopt, "Bearer " + std::string(63, 'a'), "", V::WrongToken},
      {"127.0.0.1:47810", std::nullopt, bearer + "a", "", V::WrongToken},
      {"127.0.0.1:47810", std::nullopt, std::nullopt, "orveka.v1,orveka.token.", V::WrongToken},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.host) + " " + std::string(row.origin.value_or("-")) + " " +
                 row.protocols);
    // A view into the row's own string, which outlives the check.
    const std::optional<std::string_view> authorization =
        row.authorization ? std::optional<std::string_view>(*row.authorization) : std::nullopt;
    EXPECT_EQ(policy.check(row.host, row.origin, presentedToken(authorization, row.protocols)),
              row.verdict);
  }
  // No token (none could be made) lets no program in.
  EXPECT_EQ(AccessPolicy({}, "", 1).check("127.0.0.1", std::nullopt, ""), V::WrongToken);
  // The bridge's own pages get no CORS grant: only the listed origins do.
  EXPECT_TRUE(policy.originAllowed("https://pos.example.com"));
  EXPECT_FALSE(policy.originAllowed("http://127.0.0.1:47810"));
}

TEST(BridgeAccess, OriginsSettingAndListenAddresses) {
  std::string error;
  // Commas and spaces both separate, empty entries are skipped and the host is put in lower case,
  // so this untidy text yields three origins.
  const auto origins =
      parseOrigins(" https://POS.example.com, http://localhost:3000 http://[::1]:8080,,", &error);
  ASSERT_TRUE(origins) << error;
  EXPECT_EQ(*origins, (std::vector<std::string>{"https://pos.example.com", "http://localhost:3000",
                                                "http://[::1]:8080"}));
  // In turn: no scheme, a scheme other than http or https, no host, a path, a port that is no
  // number, an underscore in the host, brackets without an IPv6 address, and a port of six digits.
  for (const char* bad : {"pos.example.com", "ftp://x", "https://", "https://x/path",
                          "https://x:port", "https://a_b", "https://[zz]", "https://x:123456"}) {
    EXPECT_FALSE(parseOrigins(bad, &error)) << bad;
    EXPECT_NE(error.find("is not an origin"), std::string::npos);
  }
  for (const char* good : {"127.0.0.1", "::1", "[::1]"}) EXPECT_TRUE(loopbackListenAddress(good));
  for (const char* bad : {"0.0.0.0", "::", "192.168.1.5", "localhost", "127.0.0.2"}) {
    EXPECT_FALSE(loopbackListenAddress(bad)) << bad;
  }
}

TEST(BridgeParts, Base64RoundTripsAndRefusesMalformedText) {
  // The last entry gives its length of 3 because it starts with a NUL, where a plain literal would
  // end and leave an empty string.
  for (const std::string& bytes :
       std::vector<std::string>{"", "A", "AB", "ABC", "ABCD", std::string("\0\xff\x80", 3)}) {
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  }
  // The first three bytes give "QUJD"; the one left over gives "RA" and two padding signs.
  EXPECT_EQ(base64Encode("ABCD"), "QUJDRA==");
  // In turn: a length that is not a multiple of four, padding before a digit, too much padding, a
  // trailing newline, a character outside the alphabet, and padding at the front.
  for (const char* bad : {"QUJ", "QU=D", "Q===", "QUJD\n", "QUJ*", "=AAA"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

// The second slides with the requests. Twenty are taken at 0 to 19 ms, so 500 and 999 ms are
// refused; at 1000 ms the first is a full second old and frees one place. The two refusals must
// not count themselves: with them there would be 21 in the window and the last take would fail.
TEST(BridgeParts, RequestRateTakesTwentyInAnySecond) {
  RequestRate rate(20);
  const auto start = RequestRate::Clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(rate.take(start + std::chrono::milliseconds(i)));
  EXPECT_FALSE(rate.take(start + std::chrono::milliseconds(500)));
  EXPECT_FALSE(rate.take(start + std::chrono::milliseconds(999)));
  EXPECT_TRUE(rate.take(start + std::chrono::milliseconds(1000)));
}

TEST(BridgeParts, MetricsInThePrometheusTextFormat) {
  // The lower bound for the Unix times checked at the end, so it has to be read before the metrics
  // object is made.
  const double before =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  BridgeMetrics metrics;
  const auto now = BridgeMetrics::Clock::now();
  // Zero until a call succeeds, so the line is there from the start.
  EXPECT_NE(metrics.text(now).find("orveka_bridge_last_success_timestamp_seconds 0\n"),
            std::string::npos);
  // The 296 is counted under the label result="0" below: successes share one label rather than
  // getting one for each length. The four signing calls, under three function names, are the
  // signature reads: one good, two failed, one cancelled. The keypad calls are not among them.
  metrics.callEnded("sign_call", 296, 2.4, now);
  metrics.callEnded("SignTest", -5, 1.0, now);
  metrics.callEnded("sign_callA", -4, 5.0, now);
  metrics.callEnded("sign_call", -6, 0.001, now);
  metrics.callEnded("keypad_call", -1, 0.003, now);
  metrics.callEnded("keypad_call", -2, 0.3, now);
  metrics.connectionOpened();
  metrics.refused("origin");
  // Written as if three seconds later, so that a success time taken from the moment of writing
  // would lie past the upper bound below.
  const std::string text = metrics.text(now + std::chrono::seconds(3));
  // The buckets are cumulative, as Prometheus has them: sign_call took 2.4 s and 0.001 s, so
  // le="1" holds one call and le="2.5" holds both.
  for (const char* line : {
           "orveka_bridge_calls_total{function=\"sign_call\",result=\"0\"} 1\n",
           "orveka_bridge_calls_total{function=\"keypad_call\",result=\"-1\"} 1\n",
           "orveka_bridge_call_duration_seconds_bucket{function=\"sign_call\",le=\"2.5\"} 2\n",
           "orveka_bridge_call_duration_seconds_bucket{function=\"sign_call\",le=\"1\"} 1\n",
           "orveka_bridge_call_duration_seconds_bucket{function=\"keypad_call\",le=\"+Inf\"} 2\n",
           "orveka_bridge_call_duration_seconds_count{function=\"keypad_call\"} 2\n",
           // Good: sign data; cancelled: the customer's Esc; failed: the line or the settings.
           "orveka_bridge_signature_reads_total{outcome=\"good\"} 1\n",
           "orveka_bridge_signature_reads_total{outcome=\"failed\"} 2\n",
           "orveka_bridge_signature_reads_total{outcome=\"cancelled\"} 1\n",
           // -4, -1 and -2; neither -5 nor -6 is the line's.
           "orveka_bridge_communication_errors_total 3\n",
           "orveka_bridge_device_check_failures_total 1\n",
           "orveka_bridge_port_failures_total 1\n",
           "orveka_bridge_connections 1\n",
           "orveka_bridge_refused_total{reason=\"origin\"} 1\n",
       }) {
    // Each expected line ends in its newline, so a count of 1 is not found in a 10.
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  // Unix times: the start, and the success, which was at the start.
  const double after =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const char* name :
       {"orveka_bridge_start_time_seconds ", "orveka_bridge_last_success_timestamp_seconds "}) {
    // The newline in front ties the name to the start of a line, so a HELP or TYPE comment that
    // mentions it is passed over.
    const std::size_t at = text.find(std::string("\n") + name);
    ASSERT_NE(at, std::string::npos) << name << text;
    // Skips the newline and the name, whose trailing space is part of it; stod then stops at the
    // end of the number.
    const double value = std::stod(text.substr(at + 1 + std::string(name).size()));
    // The hundredth of a second leaves room for rounding and for clocks read at slightly different
    // moments.
    EXPECT_GE(value, before - 0.01) << name;
    EXPECT_LE(value, after + 0.01) << name;
  }
}

}  // namespace
}  // namespace orveka::bridge
