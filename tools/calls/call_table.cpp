/*
 * Gives exports with different parameter lists one common shape, through a small wrapper for each
 * row of the call table. A caller finds a row, takes zeroed buffers from newAreas, runs the row's
 * wrapper on them and passes the result to outputsOf, which picks the pieces to hand out and their
 * masking. Wrappers index the buffers by position, so a row's outputs and its wrapper must change
 * together. Outputs point into the buffers, so wipe comes after their last use.
 */
#include "call_table.h"

#include <algorithm>
#include <array>

#include "OrvekaSignPad.h"
#include "base/secure_wipe.h"
#include "eb_exports.h"
#include "input_checks.h"

namespace orveka::calls {
namespace {

using K = FieldKind;

unsigned u(int value) {
  return static_cast<unsigned>(value);
}

unsigned char* bytes(std::vector<char>& area) {
  return reinterpret_cast<unsigned char*>(area.data());
}

// A prefix or tail in the 4-byte area the export reads (its first two bytes are sent).
std::string fourByteArea(const std::string& two) {
  // The default 00 becomes two '0' characters and two zero bytes.
  std::string area = two;
  area.resize(4, '\0');
  return area;
}

// The return value doubles as the length of the sign data, which outputsOf takes as the size of
// out[1].
int signCall(int port, int speed, bool a, const CallInputs& in, Areas& out) {
  return (a ? sign_callA : sign_call)(port, speed, in.amount.c_str(), out[0].data(), bytes(out[1]),
                                      bytes(out[2]), in.bmpFile.c_str());
}

int signTestCall(int port, int, bool, const CallInputs& in, Areas&) {
  // At most 10 of the 11 zeroed bytes are filled, so the record stays zero-terminated: PDX-5000
  // takes 8 and leaves 3 zeros.
  std::array<char, 11> record{};
  in.model.copy(record.data(), 10);
  return SignTest(port, record.data());
}

int keypadCall(int port, int speed, bool a, const CallInputs&, Areas& out) {
  return (a ? keypad_callA : keypad_call)(u(port), u(speed), out[0].data());
}

int pinCall(int port, int speed, bool a, const CallInputs& in, Areas& out) {
  return (a ? pin_callA : pin_call)(in.text.c_str(), u(port), u(speed), out[0].data());
}

int passwordCall(int port, int speed, bool a, const CallInputs&, Areas& out) {
  return (a ? keypadpin_callA : keypadpin_call)(u(port), u(speed), out[0].data());
}

int rfCall(int port, int speed, bool a, const CallInputs& in, Areas& out) {
  return (a ? rf_callA : rf_call)(u(port), u(speed), in.amount.c_str(), out[0].data(),
                                  out[1].data());
}

// Only in.pictureFile is read here, so a picture that came as bytes must be in a file first.
int qrCall(int port, int speed, bool, const CallInputs& in, Areas&) {
  const std::string prefix = fourByteArea(in.prefix);
  return qrcode_call(u(port), u(speed), prefix.data(), in.pictureFile.c_str());
}

int cashIcCall(int port, int speed, bool, const CallInputs& in, Areas& out) {
  std::vector<std::string> a = in.accounts;
  // The export takes ten account pointers however many were given, so empty strings fill the rest:
  // with three accounts, a[3] to a[9] are empty. Indexing up to a[9] needs kAccountsMost to be at
  // least 10.
  a.resize(kAccountsMost);
  const std::string tail = fourByteArea(in.tail);
  return CashIC(port, speed, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(),
                a[5].c_str(), a[6].c_str(), a[7].c_str(), a[8].c_str(), a[9].c_str(), tail.c_str(),
                out[0].data());
}

// in.ebExport must be set. The export takes its answer area before its type area, the reverse of
// the row's order, hence out[1] ahead of out[0].
int ebCall(int port, int speed, bool, const CallInputs& in, Areas& out) {
  std::vector<std::string> args = in.args;
  args.resize(in.ebExport->arguments.size());
  // Each argument gets at least kArgumentArea bytes, zeros after its text; a longer one keeps its
  // length, and one left out is all zeros.
  for (std::string& arg : args) arg.resize(std::max(arg.size(), kArgumentArea), '\0');
  const int result = in.ebExport->call(port, speed, args, out[1].data(), out[0].data());
  for (std::string& arg : args) secureWipe(arg.data(), arg.size());
  return result;
}

// Scans back from the end, so zeros inside the data count and trailing ones do not: 41 00 42
// followed by zeros gives 3, an all-zero area 0. This relies on newAreas having zeroed the buffer.
std::size_t usedLength(const std::vector<char>& area) {
  std::size_t size = area.size();
  while (size > 0 && area[size - 1] == '\0') --size;
  return size;
}

}  // namespace

bool PadCall::takes(Input input) const {
  return std::any_of(inputs.begin(), inputs.end(),
                     [input](const InputUse& use) { return use.input == input; });
}

// Goes by the row's kind and not by logged, and does not see the MaskedBytes that outputsOf may
// set for an e-money answer.
bool PadCall::masksOutputs() const {
  return std::any_of(outputs.begin(), outputs.end(),
                     [](const OutputArea& area) { return isMasked(area.kind); });
}

// Buffers get the full size, not the shown one: serial has 17 bytes though 16 are handed out.
Areas PadCall::newAreas() const {
  Areas areas;
  for (const OutputArea& area : outputs) areas.emplace_back(area.size, '\0');
  return areas;
}

const std::vector<PadCall>& padCalls() {
  // Built at the first call and kept until the program ends, so pointers to its rows stay valid.
  static const std::vector<PadCall> table = {
      {"sign",
       {"sign"},
       "capture a signature (sign_call): sign data, serial number, trailer, the BMP file and a "
       "preview",
       "sign_call",
       "sign_callA",
       "the signature",
       true,
       nullptr,
       {{Input::Amount, "the amount the customer signs for, 1 to 10 digits"},
        {Input::DocumentDigest, nullptr},
        {Input::BmpFile, "the BMP file to write (default sign.bmp)"}},
       {{"serial", 17, 16, K::PadText, K::PadText},
        {"signData", 1536, 0, K::Hex, K::Hex, Extent::Result},
        {"trailer", 32, 32, K::Hex, K::Hex}},
       signCall},
      {"test",
       {},
       "store the model and capture a test signature into outfile.bmp (SignTest)",
       "SignTest",
       nullptr,
       "the test signature",
       true,
       "outfile.bmp",
       {{Input::Model, "PDX-5000, PDX-5020 or PDX-IMG"}},
       {},
       signTestCall},
      {"keypad",
       {"keypad"},
       "customer number entry on the pad's keypad or the operator's window (keypad_call)",
       "keypad_call",
       "keypad_callA",
       "the customer number",
       false,
       nullptr,
       {},
       // The customer's number (a phone or member number) is the user's, not the log's.
       {{"number", 41, 40, K::PadText, K::Secret}},
       keypadCall},
      {"pin",
       {"pin"},
       "PIN entry (pin_call); the PIN field is masked unless --show",
       "pin_call",
       "pin_callA",
       "the PIN",
       false,
       nullptr,
       {{Input::Text, "the request text sent to the pad"}},
       {{"pinField", 17, 16, K::SecretField, K::SecretField}},
       pinCall},
      {"password",
       {"keypadPin", "password"},
       "password entry (keypadpin_call); masked unless --show",
       "keypadpin_call",
       "keypadpin_callA",
       "the password",
       false,
       nullptr,
       {},
       {{"password", 41, 40, K::Secret, K::Secret}},
       passwordCall},
      {"rf",
       {"rf"},
       "RF card read (rf_call); card data masked unless --show",
       "rf_call",
       "rf_callA",
       "the card",
       false,
       nullptr,
       {{Input::Amount, "the amount shown on the pad, 1 to 10 digits"}},
       {{"extra", 2, 1, K::Hex, K::Hex}, {"card", 41, 40, K::Masked, K::Masked}},
       rfCall},
      {"qr",
       {"qr"},
       "send a picture file for the pad to show (qrcode_call)",
       "qrcode_call",
       nullptr,
       "",
       false,
       nullptr,
       {{Input::Picture, "the picture, a 128x64 one-bit BMP file"},
        {Input::Prefix, "the two-character prefix (default 00)"}},
       {},
       qrCall},
      {"cashic",
       {"cashic"},
       "cash IC card: the customer chooses one of up to ten accounts (CashIC); the chosen "
       "account is masked unless --show",
       "CashIC",
       nullptr,
       "the account choice",
       false,
       nullptr,
       {{Input::Accounts, "one to ten accounts, separated by commas"},
        {Input::Tail, "the two-character tail (default 00)"}},
       {{"account", 17, 16, K::Masked, K::Masked}},
       cashIcCall},
      {"eb",
       {"eb"},
       "an e-money export ('signpad eb --help' lists them)",
       nullptr,  // the export chosen (eb_exports.h)
       nullptr,
       "the card",  // for the exports that wait (EbExport::waits)
       false,
       nullptr,
       {{Input::EbExport, nullptr}},
       {{"type", 4, 2, K::PadText, K::PadText}, {"answer", 2048, 0, K::Hex, K::Hex, Extent::Used}},
       ebCall},
  };
  return table;
}

const PadCall* padCallForMethod(const std::string& method) {
  for (const PadCall& call : padCalls()) {
    // A row may have several names, like password, or none, like test, which this lookup cannot
    // find.
    for (const char* name : call.methods) {
      if (method == name) return &call;
    }
  }
  return nullptr;
}

// A signature call may return a length, so 240 is success for sign but failure for keypad; a
// negative result is failure for both.
bool answered(const PadCall& call, int result) {
  return result == 0 || (call.signature && result > 0);
}

std::vector<Output> outputsOf(const PadCall& call, const CallInputs& in, const Areas& areas,
                              int result) {
  std::vector<Output> outputs;
  if (!answered(call, result)) return outputs;
  for (std::size_t i = 0; i < call.outputs.size() && i < areas.size(); ++i) {
    const OutputArea& area = call.outputs[i];
    Output output{area.name, reinterpret_cast<const std::uint8_t*>(areas[i].data()), area.shown,
                  area.kind, area.logged};
    // answered has ruled out negative results, so the cast cannot wrap: 312 hands out the first
    // 312 of signData's 1536 bytes. A result of 0 still gives an output, of size 0.
    if (area.extent == Extent::Result) output.size = static_cast<std::size_t>(result);
    if (area.extent == Extent::Used) {
      output.size = usedLength(areas[i]);
      if (output.size == 0) continue;
    }
    if (in.ebExport != nullptr) {
      // The eb row's fixed area is the type, which one export fills.
      if (area.extent == Extent::Fixed && !in.ebExport->givesType) continue;
      // Card data replaces the row's Hex for both showing and logging; the table alone does not
      // tell how an e-money answer is treated.
      if (area.extent == Extent::Used && in.ebExport->cardData) {
        output.kind = output.logged = FieldKind::MaskedBytes;
      }
    }
    outputs.push_back(output);
  }
  return outputs;
}

void wipe(Areas& areas) {
  for (std::vector<char>& area : areas) secureWipe(area.data(), area.size());
}

}  // namespace orveka::calls
