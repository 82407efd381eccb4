/*
 * Turns one JSON-RPC message into a ready reply, a pad call or a query about a call, and builds
 * the texts of replies and events. take parses the message and step sorts it by method; a pad
 * method's parameters are checked against its row in the call table before the call is handed out.
 * A refused parameter is thrown as ParamError and caught in step, so it ends as an error reply and
 * not as a call. A user of take carries out the call or query itself, while handle does the whole
 * path for one message and blocks meanwhile. The wait limit outlives a request: it is kept in the
 * handler and copied into each later call.
 */
#include "rpc_handler.h"

#include <chrono>
#include <set>
#include <utility>

#include "base64.h"
#include "call_ledger.h"
#include "call_table.h"
#include "eb_exports.h"
#include "input_checks.h"

namespace orveka::bridge {
namespace {

using nlohmann::json;

constexpr std::size_t kTextMax = 2048;          // no library text is longer than a frame
constexpr int kWaitLimitMax = 86'400'000;       // a day, in milliseconds
constexpr std::size_t kPictureMax = 64 * 1024;  // far more than a 128x64 picture needs
constexpr int kResumeMax = 30'000;              // a call outlives its connection at most 30 s
constexpr long long kUnixMsMax = 253'402'300'799'999;  // the end of year 9999

// The wall clock, not the steady one: the result is compared with notAfter, a Unix time that the
// client gives.
long long systemUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A refused parameter: the reason becomes the error's message.
struct ParamError {
  std::string message;
};

// The parameters of one request, by name; every name must be one the method takes.
class Params {
 public:
  // The names are checked before any value is read, so a misspelt optional parameter is refused
  // instead of silently taking its default.
  Params(const json& params, const std::set<std::string>& known) : params_(params) {
    for (const auto& item : params.items()) {
      if (known.count(item.key()) == 0)
        throw ParamError{"unknown parameter \"" + item.key() + "\""};
    }
  }

  std::optional<std::string> text(const char* name, bool required) const {
    const auto it = params_.find(name);
    if (it == params_.end()) {
      if (required) throw ParamError{std::string("\"") + name + "\" is required"};
      return std::nullopt;
    }
    // A parameter given as null is present but not a string, so it is refused even where it is
    // optional.
    if (!it->is_string()) throw ParamError{std::string("\"") + name + "\" must be a string"};
    std::string value = it->get<std::string>();
    // The size is in bytes of UTF-8, so a text with accented letters reaches the limit with fewer
    // characters.
    if (value.size() > kTextMax) throw ParamError{std::string("\"") + name + "\" is too long"};
    // JSON can carry a NUL as an escape, and it would cut the text short wherever it is read as a
    // C string.
    if (value.find('\0') != std::string::npos) {
      throw ParamError{std::string("\"") + name + "\" holds a NUL character"};
    }
    return value;
  }

  // The cast loses nothing as long as the caller's bounds fit an int; number has already refused
  // what lies outside them.
  std::optional<int> integer(const char* name, long long low, long long high) const {
    const std::optional<long long> value = number(name, low, high);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
  }

  // Takes whole numbers only: 5.0 is a float to the parser and is refused. A large unsigned value
  // is compared with the upper bound before it is cast, since 18446744073709551615 would otherwise
  // turn into -1. This needs an upper bound that is not negative.
  std::optional<long long> number(const char* name, long long low, long long high) const {
    const auto it = params_.find(name);
    if (it == params_.end()) return std::nullopt;
    if (!it->is_number_integer()) {
      throw ParamError{std::string("\"") + name + "\" must be an integer"};
    }
    // Unsigned values above the signed range are out of range too.
    const bool inRange =
        it->is_number_unsigned()
            ? it->get<unsigned long long>() <= static_cast<unsigned long long>(high) &&
                  static_cast<long long>(it->get<unsigned long long>()) >= low
            : it->get<long long>() >= low && it->get<long long>() <= high;
    if (!inRange) {
      throw ParamError{std::string("\"") + name + "\" must be " + std::to_string(low) + " to " +
                       std::to_string(high)};
    }
    return it->get<long long>();
  }

  std::optional<std::string> callId(bool required) const {
    std::optional<std::string> id = text("callId", required);
    if (id && !CallLedger::validId(*id)) {
      throw ParamError{"\"callId\" is 1 to 64 characters of A-Z, a-z, 0-9, _ and -"};
    }
    return id;
  }

  // Unlike text, this has no optional form: a missing array is refused. Both bounds are inclusive,
  // and the order of the strings is kept.
  std::vector<std::string> texts(const char* name, std::size_t fewest, std::size_t most) const {
    const auto it = params_.find(name);
    if (it == params_.end()) throw ParamError{std::string("\"") + name + "\" is required"};
    if (!it->is_array() || it->size() < fewest || it->size() > most) {
      throw ParamError{std::string("\"") + name + "\" must be an array of " +
                       std::to_string(fewest) + " to " + std::to_string(most) + " strings"};
    }
    std::vector<std::string> values;
    for (const json& item : *it) {
      // The type is tested first because get_ref throws on anything but a string; the reference
      // lets the size be checked before the string is copied.
      if (!item.is_string() || item.get_ref<const std::string&>().size() > kTextMax) {
        throw ParamError{std::string("\"") + name + "\" must hold strings"};
      }
      values.push_back(item.get<std::string>());
      if (values.back().find('\0') != std::string::npos) {
        throw ParamError{std::string("\"") + name + "\" holds a NUL character"};
      }
    }
    return values;
  }

 private:
  // A reference, not a copy: the request's JSON must outlive this object, as it does within step.
  const json& params_;
};

void noParams(const json& params) {
  if (!params.empty()) throw ParamError{"unknown parameter \"" + params.begin().key() + "\""};
}

std::string amountOf(const Params& p) {
  // The result can be dereferenced without a test: with required set, text throws rather than
  // return nullopt.
  std::string amount = *p.text("amount", true);
  if (!calls::isAmount(amount)) throw ParamError{"\"amount\" is 1 to 10 decimal digits"};
  return amount;
}

// The document a signature is bound to: its SHA-256 (64) or SHA-512 (128) in hex digits.
std::string documentDigestOf(const std::string& digest) {
  if (!calls::isDocumentDigest(digest)) {
    throw ParamError{"\"documentDigest\" is a SHA-256 or SHA-512 digest in hex digits"};
  }
  return digest;
}

std::string twoCharacters(const Params& p, const char* name) {
  // A missing parameter becomes "00", which then goes through the same check as a given one.
  std::string value = p.text(name, false).value_or("00");
  if (!calls::isTwoCharacters(value)) {
    throw ParamError{std::string("\"") + name + "\" takes 2 characters"};
  }
  return value;
}

// The request's parameters for an input of the table's; none for the inputs the bridge fills in
// itself (the BMP file) and those of signpad alone.
std::vector<const char*> paramsOf(calls::Input input) {
  using calls::Input;
  // These names must agree with what readInput reads: a parameter missing here is refused as
  // unknown before readInput gets to it. With no default case, a compiler's switch warnings can
  // point out an input that is not listed.
  switch (input) {
    case Input::Amount:
      return {"amount"};
    case Input::DocumentDigest:
      return {"documentDigest"};
    case Input::Text:
      return {"text"};
    case Input::Picture:
      return {"picture"};
    case Input::Prefix:
      return {"prefix"};
    case Input::Accounts:
      return {"accounts"};
    case Input::Tail:
      return {"tail"};
    case Input::EbExport:
      return {"export", "args"};
    case Input::BmpFile:
    case Input::Model:
      break;
  }
  return {};
}

// The e-money export a request names and its arguments, each checked as the export takes it.
void readEbExport(const Params& p, const json& params, calls::CallInputs& in) {
  const std::string which = *p.text("export", true);
  in.ebExport = calls::ebExportNamed(which);
  // Tested before the export's argument list is read below, as an unknown name gives no export to
  // read from.
  if (in.ebExport == nullptr) throw ParamError{"\"" + which + "\" is not an e-money export"};
  const std::size_t count = in.ebExport->arguments.size();
  // args may be left out only for an export without arguments; if it is given there, it must be an
  // empty array. An export with two arguments needs exactly two strings.
  in.args = count == 0 && params.find("args") == params.end() ? std::vector<std::string>{}
                                                              : p.texts("args", count, count);
  // A negative index means that no argument is an amount. By now args holds one string for each of
  // the export's arguments, so an index into those fits args too.
  const int amountAt = calls::amountIndex(*in.ebExport);
  if (amountAt >= 0 && !calls::isAmount(in.args[static_cast<std::size_t>(amountAt)])) {
    throw ParamError{std::string(in.ebExport->arguments[static_cast<std::size_t>(amountAt)]) +
                     " is 1 to 10 decimal digits"};
  }
}

// One input of the table's from the request's parameters, checked.
void readInput(const Params& p, const json& params, calls::Input input, calls::CallInputs& in) {
  using calls::Input;
  switch (input) {
    case Input::Amount:
      in.amount = amountOf(p);
      break;
    case Input::DocumentDigest:
      // The digest is optional, but one that is given has to pass the check: an empty string is
      // not treated as a missing parameter.
      if (const auto digest = p.text("documentDigest", false)) {
        in.documentDigest = documentDigestOf(*digest);
      }
      break;
    case Input::Text:
      in.text = *p.text("text", true);
      break;
    case Input::Picture: {
      const std::optional<std::string> picture = base64Decode(*p.text("picture", true));
      if (!picture || picture->empty() || picture->size() > kPictureMax) {
        throw ParamError{"\"picture\" is a BMP file in base64"};
      }
      in.picture = *picture;
      break;
    }
    case Input::Prefix:
      in.prefix = twoCharacters(p, "prefix");
      break;
    case Input::Accounts:
      in.accounts = p.texts("accounts", calls::kAccountsFewest, calls::kAccountsMost);
      break;
    case Input::Tail:
      in.tail = twoCharacters(p, "tail");
      break;
    case Input::EbExport:
      readEbExport(p, params, in);
      break;
    case Input::BmpFile:
    case Input::Model:
      break;
  }
}

}  // namespace

RpcHandler::RpcHandler(PadCalls& pad, RpcContext context)
    : pad_(pad), context_(std::move(context)) {}

// The replace handler puts a replacement character where a string is not valid UTF-8; the default
// one would throw, and the client would get no reply. The other arguments ask for compact output
// on one line.
std::string RpcHandler::resultReply(const json& id, const json& result) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

// The id is null where the request's own could not be read.
std::string RpcHandler::errorReply(const json& id, int code, const std::string& message) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string RpcHandler::callReply(const json& id, const CallOutcome& outcome) {
  return outcomeReply(id, outcomeMember(outcome), false);
}

// Gives only the "error" or "result" member, without id or outer braces, so that the same text
// fits a direct reply, a replayed one and a status reply. A failed call of function F with result
// -3 and no error line gives "error":{"code":-3,"message":"F returned -3"}.
std::string RpcHandler::outcomeMember(const CallOutcome& outcome) {
  const auto dump = [](const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  if (outcome.failed()) {
    std::string message = outcome.errorLine;
    if (message.empty()) message = outcome.function + " returned " + std::to_string(outcome.result);
    json error{{"code", outcome.result}, {"message", message}};
    if (!outcome.reason.empty()) error["data"] = {{"reason", outcome.reason}};
    return "\"error\":" + dump(error);
  }
  json result = outcome.outputs;
  // Set after the outputs are copied, so these two names win over outputs that happen to be called
  // the same.
  result["function"] = outcome.function;
  result["result"] = outcome.result;
  // A call can succeed and still leave an error line; it is passed on as a warning beside the
  // result.
  if (!outcome.errorLine.empty()) result["warning"] = outcome.errorLine;
  return "\"result\":" + dump(result);
}

// Joined as text because the member is JSON already. Id 7 with a replayed result gives
// {"jsonrpc":"2.0","id":7,"replayed":true,"result":...}. The member must not be empty, or a comma
// would stand before the closing brace.
std::string RpcHandler::outcomeReply(const json& id, const std::string& member, bool replayed) {
  return "{\"jsonrpc\":\"2.0\",\"id\":" + id.dump(-1, ' ', false, json::error_handler_t::replace) +
         (replayed ? ",\"replayed\":true," : ",") + member + "}";
}

std::string RpcHandler::callStatusReply(const json& id, const char* state,
                                        const std::string& member) {
  // The state goes in unescaped, so it must be a plain word without quotes or backslashes.
  std::string result = std::string("{\"state\":\"") + state + "\"";
  // The member gets braces of its own here, which makes the outcome an object holding either
  // "error" or "result".
  if (!member.empty()) result += ",\"outcome\":{" + member + "}";
  return "{\"jsonrpc\":\"2.0\",\"id\":" + id.dump(-1, ' ', false, json::error_handler_t::replace) +
         ",\"result\":" + result + "}}";
}

// Carries no id, which makes it a notification: the client owes no answer to it.
std::string RpcHandler::eventNotice(const json& event) {
  return json{{"jsonrpc", "2.0"}, {"method", "event"}, {"params", event}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

json RpcHandler::idOf(std::string_view text) {
  // Text that is not JSON gives a discarded value instead of an exception; that is not an object,
  // so the next line answers null for it.
  const json request = json::parse(text, nullptr, false);
  if (!request.is_object()) return nullptr;
  const auto id = request.find("id");
  if (id == request.end() || !(id->is_string() || id->is_number())) return nullptr;
  return *id;
}

RpcStep RpcHandler::take(std::string_view text) {
  // Without exceptions: a malformed message is an ordinary case here.
  const json request = json::parse(text, nullptr, false);
  if (request.is_discarded()) {
    RpcStep step;
    step.reply = errorReply(nullptr, kParseError, "not JSON");
    return step;
  }
  try {
    return step(request);
  } catch (const json::exception& error) {
    // The step being built is lost with the exception, and its id with it, so the reply carries a
    // null id.
    RpcStep step;
    step.reply = errorReply(nullptr, kInvalidRequest, error.what());
    return step;
  }
}

RpcStep RpcHandler::step(const json& request) {
  RpcStep step;
  if (!request.is_object()) {
    step.reply = errorReply(nullptr, kInvalidRequest,
                            request.is_array() ? "batches are not taken: one request a message"
                                               : "a request is a JSON object");
    return step;
  }
  const auto id = request.find("id");
  // Only a missing id makes a notification. An id of null is still a request, and its reply
  // carries null.
  step.notification = id == request.end();
  if (!step.notification) {
    if (!id->is_string() && !id->is_number() && !id->is_null()) {
      step.reply = errorReply(nullptr, kInvalidRequest, "\"id\" is a string, a number or null");
      return step;
    }
    step.id = *id;
  }
  const auto version = request.find("jsonrpc");
  const auto method = request.find("method");
  if (version == request.end() || *version != "2.0" || method == request.end() ||
      !method->is_string()) {
    step.reply = errorReply(step.id, kInvalidRequest,
                            "a request has \"jsonrpc\": \"2.0\" and a \"method\" string");
    return step;
  }
  // A named object, because params below may refer to it until the end of the function.
  const json empty = json::object();
  const auto paramsAt = request.find("params");
  const json& params = paramsAt == request.end() ? empty : *paramsAt;
  if (!params.is_object()) {
    step.reply = errorReply(step.id, kInvalidParams, "parameters are given by name (an object)");
    return step;
  }
  const std::string name = method->get<std::string>();
  try {
    if (name == "version") {
      noParams(params);
      step.reply = resultReply(step.id, {{"version", pad_.version()}, {"protocol", "orveka.v1"}});
    } else if (name == "status") {
      noParams(params);
      // A context without a status function gives an empty object, not an error.
      step.reply = resultReply(step.id, context_.status ? context_.status() : json::object());
    } else if (name == "cancel" && params.contains("callId")) {
      // Only the call of that name: an aborted page never ends another's call.
      const Params p(params, {"callId"});
      // Nothing is cancelled here: the query goes to the caller of take. The 0 fills the sequence
      // number, which only attach sets.
      step.query = CallQuery{CallQuery::Kind::Cancel, *p.callId(true), 0};
    } else if (name == "cancel") {
      noParams(params);
      // Without a callId this ends whatever call is under way, so mayCancel is asked first, and
      // the pad is not told to cancel when it refuses. A context without mayCancel allows it.
      step.reply = context_.mayCancel && !context_.mayCancel()
                       ? errorReply(step.id, kNotAllowed, "the call under way is another origin's")
                       : resultReply(step.id, {{"cancelled", pad_.cancel() == 1}});
    } else if (name == "callStatus") {
      const Params p(params, {"callId"});
      step.query = CallQuery{CallQuery::Kind::Status, *p.callId(true), 0};
    } else if (name == "attach") {
      const Params p(params, {"callId", "afterSeq"});
      // afterSeq is a sequence number, not a time; the time limit only serves as a wide upper
      // bound. The lower bound of 0 keeps the cast to unsigned below from changing the value, and
      // a missing one counts as 0.
      const std::optional<long long> after = p.number("afterSeq", 0, kUnixMsMax);
      step.query = CallQuery{CallQuery::Kind::Attach, *p.callId(true),
                             static_cast<unsigned long long>(after.value_or(0))};
    } else if (name == "setWaitLimit") {
      const Params p(params, {"milliseconds"});
      const std::optional<int> limit = p.integer("milliseconds", 0, kWaitLimitMax);
      if (!limit) throw ParamError{"\"milliseconds\" is required"};
      // The new limit is stored and the old one returned in one step. The checks come before it,
      // so a refused request leaves the limit as it was.
      step.reply = resultReply(step.id, {{"previous", std::exchange(waitLimit_, *limit)}});
    } else if (const calls::PadCall* row = calls::padCallForMethod(name); row != nullptr) {
      // These five are taken by every pad method; the row's inputs add their own. A method whose
      // only input is the amount takes "amount" but refuses "text".
      std::set<std::string> known = {"port", "speed", "callId", "notAfter", "resumeMs"};
      for (const calls::InputUse& use : row->inputs) {
        for (const char* param : paramsOf(use.input)) known.insert(param);
      }
      const Params p(params, known);
      PadRequest call;
      call.method = name;
      call.callId = p.callId(false).value_or("");
      call.notAfter = p.number("notAfter", 1, kUnixMsMax).value_or(0);
      // Without resumeMs the value that PadRequest starts with stays.
      call.resumeMs = p.integer("resumeMs", 0, kResumeMax).value_or(call.resumeMs);
      // The request's own port comes first, then what padPort gives at this moment, then the
      // default port.
      call.port = p.integer("port", 1, 255)
                      .value_or(context_.padPort ? context_.padPort() : context_.defaultPort);
      call.speed = p.integer("speed", 1, 1'000'000).value_or(38400);
      // The range above only refuses wild values: 57600 passes it and is refused here.
      if (call.speed != 9600 && call.speed != 19200 && call.speed != 38400) {
        throw ParamError{"\"speed\" is 9600, 19200 or 38400"};
      }
      for (const calls::InputUse& use : row->inputs) {
        readInput(p, params, use.input, call.inputs);
      }
      // A copy, so a later setWaitLimit does not change a call that is already made.
      call.waitLimit = waitLimit_;
      const long long now = context_.unixMs ? context_.unixMs() : systemUnixMs();
      // 0 stands for no expiry, which is why a request may not give less than 1. A request that
      // comes exactly at notAfter is still in time; with notAfter 1000 and the clock at 1250 it is
      // refused as 250 ms late, and no call is set.
      if (call.notAfter != 0 && now > call.notAfter) {
        step.reply = errorReply(step.id, kExpired,
                                "expired: notAfter passed " + std::to_string(now - call.notAfter) +
                                    " ms before the request came; the pad was not called");
      } else {
        step.call = std::move(call);
      }
    } else {
      step.reply = errorReply(step.id, kMethodNotFound, "no method \"" + name + "\"");
    }
  } catch (const ParamError& error) {
    step.reply = errorReply(step.id, kInvalidParams, error.message);
  }
  // A notification gets no result or error from the methods above, but its effect stays: a new
  // wait limit holds, and a call or query remains in the step to be carried out.
  if (step.notification) step.reply.reset();
  return step;
}

// Returns an empty string when there is nothing to send. It keeps no record of calls, so a status
// query answers "unknown" and a cancel or attach by callId answers that there is no such call.
std::string RpcHandler::handle(std::string_view text) {
  RpcStep step = take(text);
  if (step.query) {
    if (step.notification) return {};
    return step.query->kind == CallQuery::Kind::Status
               ? callStatusReply(step.id, "unknown", "")
               : errorReply(step.id, kUnknownCall, "no call \"" + step.query->callId + "\"");
  }
  if (step.call) {
    // Blocks until the pad call has ended. Events on the way are dropped, as the one returned
    // string has room for the outcome alone.
    const CallOutcome outcome = pad_.run(*step.call, [](const json&) {});
    if (!step.notification) return callReply(step.id, outcome);
    return {};
  }
  return step.reply.value_or("");
}

}  // namespace orveka::bridge
