// The flat list of exports: each runs its entry sequence and hands its arguments unchanged to the
// controller that owns it.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "OrvekaSignPad.h"
#include "api/call_scope.h"
#include "api/document_binding.h"
#include "api/last_error.h"
#include "api/last_signature.h"
#include "api/port_list.h"
#include "api/reason_name.h"
#include "api/result_name.h"
#include "api/sign_pad_app.h"
#include "base/amount_text.h"
#include "base/os.h"
#include "link/call_cancel.h"
#include "link/wait_limit.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "settings/key_setting.h"
#include "settings/port_resolution.h"
#include "settings/setting_names.h"
#include "sign/sign_settings.h"
#include "ui/dialog.h"

using orveka::CallScope;
using orveka::PadPort;
using orveka::theApp;

namespace {

constexpr int kRefused = ORVEKA_PORT_FAILED;  // another call holds the controllers

using Required = std::initializer_list<const void*>;

// One rule for every export: a null where the call needs a text or an area is refused before
// anything is read, opened or sent.
bool allGiven(Required required) {
  if (std::none_of(required.begin(), required.end(), [](const void* p) { return p == nullptr; })) {
    return true;
  }
  orveka::report::noteFailure(orveka::report::Reason::BadArgument,
                              "an argument the call needs is NULL");
  return false;
}

// The export's name (for the event handler) and the call as the trace names it.
struct CallTitle {
  CallTitle(const char* name) : function(name), text(name) {}  // NOLINT: a bare name is a title
  CallTitle(const char* name, std::string line) : function(name), text(std::move(line)) {}
  const char* function;
  std::string text;
};

// The call's name and its port and speed, as the trace names it.
CallTitle title(const char* name, long long port, long long speed) {
  return {name,
          std::string(name) + " port " + std::to_string(port) + " speed " + std::to_string(speed)};
}

// One call: refused while another runs, else the body, its result reported (the error line and
// the trace).
template <typename Body>
int runCall(const CallTitle& callTitle, Body&& body) {
  // The signature as data lasts until this thread's next call, refused or not.
  orveka::clearLastSignature();
  CallScope scope(theApp().settings.backend(), callTitle.function, callTitle.text);
  if (!scope.held()) return scope.refuse(kRefused);
  return scope.finish(body());
}

// Common entry: the arguments, the model check, then the controller.
template <typename Call>
int enter(const CallTitle& callTitle, Required required, Call&& call) {
  return runCall(callTitle, [&]() -> int {
    if (!allGiven(required)) return ORVEKA_REQUEST_FAILED;
    if (!theApp().settings.checkModel()) return ORVEKA_NOT_CONFIGURED;
    return call();
  });
}

// The call's port and pad, resolved from the settings once the model check has read the model:
// the controllers and the link below them read no settings.
PadPort padAt(unsigned port) {
  return orveka::padPort(theApp().settings, port);
}

// The exports that show an amount on the pad refuse one that is not 1 to 10 digits, with the
// code they give for a refused amount, before the port is opened.
template <typename Call>
int enterWithAmount(const CallTitle& callTitle, const char* amount, Required required,
                    Call&& call) {
  return enter(callTitle, required, [&]() -> int {
    if (orveka::amountValid(amount)) return call();
    orveka::report::noteFailure(orveka::report::Reason::BadArgument,
                                "the amount is refused: 1 to 10 digits expected");
    return ORVEKA_NO_ANSWER;
  });
}

// A signature call that writes no new picture at its path (any failure, sign data of length 0, a
// write that failed) removes the file an earlier call left there, so that it is never taken for
// this signature; the result stays as it is. One that can be neither replaced nor removed is
// named in the error line of a call that returns its sign data.
template <typename Body>
int signatureCall(const CallTitle& callTitle, const char* bmpFile, Body&& body) {
  const int ended = runCall(callTitle, [&]() -> int {
    const int result = body();
    if (!theApp().sign.takePictureWritten() && bmpFile != nullptr &&
        !orveka::removePlainFile(bmpFile)) {
      orveka::report::notePartialFailure(
          std::string("the BMP file was not written, and the earlier file at ") + bmpFile +
          " cannot be removed: it is not this signature");
    }
    return result;
  });
  // The call ends a document's binding whatever became of it; a signature kept took it along.
  orveka::takeBoundDocument();
  return ended;
}

// The signature's settings as readSignSettings left them; its keys are read when the exchange
// asks for them, after its own checks of the call's arguments.
orveka::SignSettings signSettings() {
  const auto& settings = theApp().settings;
  orveka::SignSettings sign;
  sign.mode = settings.signMode();
  sign.serial = settings.signSerialNo();
  sign.model = &orveka::padModelFacts(settings.signModel());
  sign.loadKeys = [&settings](orveka::KeyValue& signKey, orveka::KeyValue& masterKey) {
    return orveka::loadKeyValue(settings.backend(), orveka::setting::kSignKey, signKey) &&
           orveka::loadKeyValue(settings.backend(), orveka::setting::kSignMasterKey, masterKey);
  };
  return sign;
}

int signatureExchange(int port, int speed, const char* amount, char* serialOut,
                      unsigned char* signData, unsigned char* trailer, const char* bmpFile) {
  const int result =
      theApp().sign.run(padAt(static_cast<unsigned>(port)), static_cast<unsigned>(speed),
                        signSettings(), amount, serialOut, signData, trailer, bmpFile);
  // The signature as data goes to the calling thread; a run that failed kept none.
  if (auto captured = theApp().sign.takeCapture()) orveka::keepLastSignature(*captured);
  return result;
}

// The card and e-money exports take port and speed as int; their controllers as the link does.
template <typename Call>
int cardCall(const char* name, int port, int speed, Required required, Call&& call) {
  return enter(title(name, port, speed), required, [&] {
    return call(padAt(static_cast<unsigned>(port)), static_cast<unsigned>(speed));
  });
}

template <typename Call>
int cardCallWithAmount(const char* name, int port, int speed, const char* amount, Required required,
                       Call&& call) {
  return enterWithAmount(title(name, port, speed), amount, required, [&] {
    return call(padAt(static_cast<unsigned>(port)), static_cast<unsigned>(speed));
  });
}

// The exports that come in two spellings share one body; each reports its own name.
int setSignpad(const char* name, const char* modelRecord) {
  return runCall(name, [&]() -> int {
    // It never waits: nothing of it can be cancelled.
    orveka::callCancel::settle();
    if (!allGiven({modelRecord})) return ORVEKA_REQUEST_FAILED;
    return theApp().settings.writeModel(modelRecord) ? ORVEKA_OK : ORVEKA_PORT_FAILED;
  });
}

int keypadCall(const char* name, unsigned int port, unsigned int speed, char* result) {
  return enter(title(name, port, speed), {result},
               [&] { return theApp().customerNumber.run(padAt(port), speed, result); });
}

int pinCall(const char* name, const char* requestText, unsigned int port, unsigned int speed,
            char* pinField) {
  return enter(title(name, port, speed), {requestText, pinField}, [&]() -> int {
    // Checked before the request text and before the port opens.
    orveka::KeyValue pinKey;
    if (!orveka::loadKeyValue(theApp().settings.backend(), orveka::setting::kPinKey, pinKey)) {
      return ORVEKA_NOT_CONFIGURED;
    }
    return theApp().pin.run(requestText, padAt(port), speed, pinKey, pinField);
  });
}

int keypadpinCall(const char* name, unsigned int port, unsigned int speed, char* result) {
  return enter(title(name, port, speed), {result},
               [&] { return theApp().password.run(padAt(port), speed, result); });
}

int rfCall(const char* name, unsigned int port, unsigned int speed, const char* amount,
           char* extraOut, char* cardData) {
  return enterWithAmount(title(name, port, speed), amount, {extraOut, cardData}, [&] {
    return theApp().rfCard.run(padAt(port), speed, amount, extraOut, cardData);
  });
}

}  // namespace

extern "C" {

int ORVEKA_CALL sign_call(int port, int speed, const char* amount, char* serialOut,
                          unsigned char* signData, unsigned char* trailer, const char* bmpFile) {
  return signatureCall(title("sign_call", port, speed), bmpFile, [&]() -> int {
    if (!allGiven({amount, serialOut, signData, trailer, bmpFile})) return ORVEKA_REQUEST_FAILED;
    auto& settings = theApp().settings;
    // The same model check as every other export: a record the check cannot read stops here too.
    if (!settings.checkModel()) return ORVEKA_NOT_CONFIGURED;
    if (!settings.writeSignMode("0")) return ORVEKA_PORT_FAILED;
    if (!settings.readSignSettings()) return ORVEKA_NOT_CONFIGURED;
    return signatureExchange(port, speed, amount, serialOut, signData, trailer, bmpFile);
  });
}

int ORVEKA_CALL sign_callA(int port, int speed, const char* amount, char* serialOut,
                           unsigned char* signData, unsigned char* trailer, const char* bmpFile) {
  return signatureCall(title("sign_callA", port, speed), bmpFile, [&]() -> int {
    if (!allGiven({amount, serialOut, signData, trailer, bmpFile})) return ORVEKA_REQUEST_FAILED;
    auto& settings = theApp().settings;
    settings.writeSignMode("0");
    if (!settings.checkModel()) return ORVEKA_NOT_CONFIGURED;
    if (!settings.readSignSettings()) return ORVEKA_NOT_CONFIGURED;
    return signatureExchange(port, speed, amount, serialOut, signData, trailer, bmpFile);
  });
}

int ORVEKA_CALL SignTest(int port, const char* modelRecord) {
  constexpr const char* kTestPicture = "outfile.bmp";
  return signatureCall(title("SignTest", port, 38400), kTestPicture, [&]() -> int {
    if (!allGiven({modelRecord})) return ORVEKA_REQUEST_FAILED;
    auto& settings = theApp().settings;
    settings.writeModel(modelRecord);
    if (!settings.writeSignMode("1")) return ORVEKA_PORT_FAILED;
    if (!settings.checkModel()) return ORVEKA_NOT_CONFIGURED;
    if (!settings.readSignSettings()) return ORVEKA_NOT_CONFIGURED;
    // Output areas of its own; the sign data area holds the longest sign data the pad can send.
    char serial[16] = {};
    unsigned char signData[1536] = {};
    unsigned char trailer[1086] = {};
    const int result = signatureExchange(port, 38400, "0", serial, signData, trailer, kTestPicture);
    if (result > 0) settings.writeSerialNo(serial);
    return result;
  });
}

int ORVEKA_CALL set_signpad(const char* modelRecord) {
  return setSignpad("set_signpad", modelRecord);
}

int ORVEKA_CALL set_signpadA(const char* modelRecord) {
  return setSignpad("set_signpadA", modelRecord);
}

int ORVEKA_CALL keypad_call(unsigned int port, unsigned int speed, char* result) {
  return keypadCall("keypad_call", port, speed, result);
}

int ORVEKA_CALL keypad_callA(unsigned int port, unsigned int speed, char* result) {
  return keypadCall("keypad_callA", port, speed, result);
}

int ORVEKA_CALL pin_call(const char* requestText, unsigned int port, unsigned int speed,
                         char* pinField) {
  return pinCall("pin_call", requestText, port, speed, pinField);
}

int ORVEKA_CALL pin_callA(const char* requestText, unsigned int port, unsigned int speed,
                          char* pinField) {
  return pinCall("pin_callA", requestText, port, speed, pinField);
}

int ORVEKA_CALL keypadpin_call(unsigned int port, unsigned int speed, char* result) {
  return keypadpinCall("keypadpin_call", port, speed, result);
}

int ORVEKA_CALL keypadpin_callA(unsigned int port, unsigned int speed, char* result) {
  return keypadpinCall("keypadpin_callA", port, speed, result);
}

int ORVEKA_CALL rf_call(unsigned int port, unsigned int speed, const char* amount, char* extraOut,
                        char* cardData) {
  return rfCall("rf_call", port, speed, amount, extraOut, cardData);
}

int ORVEKA_CALL rf_callA(unsigned int port, unsigned int speed, const char* amount, char* extraOut,
                         char* cardData) {
  return rfCall("rf_callA", port, speed, amount, extraOut, cardData);
}

int ORVEKA_CALL qrcode_call(unsigned int port, unsigned int speed, const void* prefix,
                            const char* path) {
  return enter(title("qrcode_call", port, speed), {prefix, path},
               [&] { return theApp().qrCode.run(padAt(port), speed, prefix, path); });
}

int ORVEKA_CALL EbTermInstal(int port, int speed, const char* selector, char* answer) {
  return cardCall("EbTermInstal", port, speed, {selector, answer},
                  [&](const PadPort& p, unsigned b) {
                    return theApp().ebRequester.termInstal(p, b, selector, answer);
                  });
}

int ORVEKA_CALL ResEbTermInstal(int port, int speed, const char* text) {
  return cardCall("ResEbTermInstal", port, speed, {text}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.resTermInstal(p, b, text);
  });
}

int ORVEKA_CALL EbIssuerInfoBody(int port, int speed, const char* selector, char* answer) {
  return cardCall("EbIssuerInfoBody", port, speed, {selector, answer},
                  [&](const PadPort& p, unsigned b) {
                    return theApp().ebRequester.issuerInfoBody(p, b, selector, answer);
                  });
}

int ORVEKA_CALL ResEbIssuerInfoBody(int port, int speed, const char* text) {
  return cardCall("ResEbIssuerInfoBody", port, speed, {text}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.resIssuerInfoBody(p, b, text);
  });
}

int ORVEKA_CALL EbIssuerLimit(int port, int speed, const char* field, char* answer) {
  return cardCall("EbIssuerLimit", port, speed, {field, answer}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.issuerLimit(p, b, field, answer);
  });
}

int ORVEKA_CALL ResEbIssuerLimit(int port, int speed, const char* text) {
  return cardCall("ResEbIssuerLimit", port, speed, {text}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.resIssuerLimit(p, b, text);
  });
}

int ORVEKA_CALL EbIssuerCharg(int port, int speed, const char* field, char* answer) {
  return cardCall("EbIssuerCharg", port, speed, {field, answer}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.issuerCharg(p, b, field, answer);
  });
}

int ORVEKA_CALL ResEbIssuerCharg(int port, int speed, const char* text) {
  return cardCall("ResEbIssuerCharg", port, speed, {text}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.resIssuerCharg(p, b, text);
  });
}

int ORVEKA_CALL EbTransCan2(int port, int speed, const char* text, const char* displayLine) {
  return cardCall("EbTransCan2", port, speed, {text, displayLine},
                  [&](const PadPort& p, unsigned b) {
                    return theApp().ebRequester.transCan2(p, b, text, displayLine);
                  });
}

int ORVEKA_CALL ResEbTransCon(int port, int speed, const char* type, const char* text) {
  return cardCall("ResEbTransCon", port, speed, {type, text}, [&](const PadPort& p, unsigned b) {
    return theApp().ebRequester.resTransCon(p, b, type, text);
  });
}

int ORVEKA_CALL EbBeforeTransApp(int port, int speed, char* typeOut, char* answer) {
  return cardCall("EbBeforeTransApp", port, speed, {typeOut, answer},
                  [&](const PadPort& p, unsigned b) {
                    return theApp().ebRequester.beforeTransApp(p, b, typeOut, answer);
                  });
}

int ORVEKA_CALL EbTransApp(int port, int speed, const char* field3, const char* field20,
                           const char* field1, const char* amount, const char* field10,
                           const char* field14, char* answer) {
  return cardCallWithAmount("EbTransApp", port, speed, amount,
                            {field3, field20, field1, field10, field14, answer},
                            [&](const PadPort& p, unsigned b) {
                              return theApp().ebCard.transApp(p, b, field3, field20, field1, amount,
                                                              field10, field14, answer);
                            });
}

int ORVEKA_CALL EbChargContact(int port, int speed, const char* field14, const char* amount,
                               const char* field10, const char* field1, char* answer) {
  return cardCallWithAmount("EbChargContact", port, speed, amount,
                            {field14, field10, field1, answer}, [&](const PadPort& p, unsigned b) {
                              return theApp().ebCard.chargContact(p, b, field14, amount, field10,
                                                                  field1, answer);
                            });
}

int ORVEKA_CALL EbTransCan(int port, int speed, const char* text, const char* amount,
                           char* answer) {
  return cardCallWithAmount("EbTransCan", port, speed, amount, {text, answer},
                            [&](const PadPort& p, unsigned b) {
                              return theApp().ebCard.transCan(p, b, text, amount, answer);
                            });
}

int ORVEKA_CALL EbAmtBfCheck(int port, int speed, char* answer) {
  return cardCall("EbAmtBfCheck", port, speed, {answer}, [&](const PadPort& p, unsigned b) {
    return theApp().ebCard.amtBfCheck(p, b, answer);
  });
}

int ORVEKA_CALL CashIC(int port, int speed, const char* entry1, const char* entry2,
                       const char* entry3, const char* entry4, const char* entry5,
                       const char* entry6, const char* entry7, const char* entry8,
                       const char* entry9, const char* entry10, const char* tail, char* account) {
  return cardCall(
      "CashIC", port, speed,
      {entry1, entry2, entry3, entry4, entry5, entry6, entry7, entry8, entry9, entry10, tail,
       account},
      [&](const PadPort& p, unsigned b) {
        return theApp().cashIc.run(
            p, b, {entry1, entry2, entry3, entry4, entry5, entry6, entry7, entry8, entry9, entry10},
            tail, account);
      });
}

int ORVEKA_CALL orveka_cancel(void) {
  // The call's mark, then its wait and its open window woken; a window that opens later, and
  // every later wait, find the mark. Only flags and wake-ups: a signal handler may call this, so
  // nothing here locks, allocates or notes the failure (the wait it ends does that).
  if (!orveka::callCancel::request()) return 0;
  orveka::ui::cancelOpenDialog();
  return 1;
}

int ORVEKA_CALL orveka_last_error(char* text, int size) {
  return orveka::copyLastError(text, size);
}

const char* ORVEKA_CALL orveka_version(void) {
  return ORVEKA_VERSION_STRING;
}

// ---- 0.3: watching a call, a bound on the customer's wait, and the signature as data.

int ORVEKA_CALL orveka_set_event_handler(OrvekaEventHandler handler, void* context) {
  return orveka::report::setEventHandler(handler, context) ? int{ORVEKA_OK}
                                                           : int{ORVEKA_NOT_CHANGED};
}

int ORVEKA_CALL orveka_set_wait_limit(int milliseconds) {
  // From inside the handler it would change the very call the handler watches.
  if (orveka::report::onDeliveringThread()) {
    orveka::publishLastError("another call is running", ORVEKA_REASON_BUSY);
    return ORVEKA_NOT_CHANGED;
  }
  return orveka::waitLimit::set(milliseconds).value_or(ORVEKA_NOT_CHANGED);
}

int ORVEKA_CALL orveka_last_signature(int format, void* out, int size) {
  return orveka::copyLastSignature(format, out, size);
}

int ORVEKA_CALL orveka_list_ports(char* json, int size) {
  return orveka::copyPortList(json, size);
}

const char* ORVEKA_CALL orveka_result_name(int result) {
  return orveka::resultName(result);
}

// ---- 0.4: why a call failed.

int ORVEKA_CALL orveka_last_reason(void) {
  return orveka::lastReason();
}

const char* ORVEKA_CALL orveka_reason_name(int reason) {
  return orveka::reasonName(reason);
}

// ---- 0.4: the signature as evidence.

int ORVEKA_CALL orveka_bind_document(const char* algorithm, const unsigned char* digest, int size) {
  return orveka::bindDocument(algorithm, digest, size);
}

}  // extern "C"
