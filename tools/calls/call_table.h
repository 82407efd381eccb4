#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "call_inputs.h"
#include "field_kind.h"

namespace orveka::calls {

// An input of a call, one meaning for signpad's option and the bridge's parameter alike.
enum class Input {
  Amount,          // 1 to 10 decimal digits: signpad --amount, the bridge's "amount"
  DocumentDigest,  // the bridge's optional "documentDigest" (signpad binds a --document file)
  BmpFile,         // where the BMP goes: signpad --out (default sign.bmp), the bridge's scratch
  Model,           // a pad model's spelling: signpad --model
  Text,            // a text for the pad: signpad --text, the bridge's "text"
  Picture,         // a 128x64 one-bit BMP: signpad --file (a path), the bridge's "picture" (base64)
  Prefix,          // two characters, default 00: --prefix, "prefix"
  Accounts,        // one to ten accounts: --accounts A,B, "accounts" (an array)
  Tail,            // two characters, default 00: --tail, "tail"
  EbExport,        // an e-money export and its arguments: signpad eb EXPORT ARGS, "export", "args"
};

// One input a call takes, and how signpad offers it.
struct InputUse {
  Input input;
  const char* help;  // signpad's help for its option, nullptr: signpad has no option for it
};

// Where an output's answer ends in its area.
enum class Extent {
  Fixed,   // `shown` bytes (up to the first NUL for the text kinds)
  Result,  // as many bytes as the call's result (the sign data)
  Used,    // up to the last non-zero byte (the rest was cleared before the call); none when 0
};

// An area the export writes an output into, and how the output is shown.
struct OutputArea {
  const char* name;
  std::size_t size;   // the area given to the export
  std::size_t shown;  // Extent::Fixed: the bytes of it that are the output
  FieldKind kind;     // to signpad's user and a bridge client
  FieldKind logged;   // in the bridge's log
  Extent extent = Extent::Fixed;
};

using Areas = std::vector<std::vector<char>>;

// One call of the library as the tools make it: signpad's command, the bridge's methods, the
// exports, the inputs with their checks, the output areas and the call itself.
struct PadCall {
  const char* command;               // signpad's subcommand
  std::vector<const char*> methods;  // the bridge's methods for it; none: signpad's alone
  const char* summary;               // signpad's help line for the command
  const char* exportName;
  const char* exportNameA;  // the A spelling, or nullptr
  const char* waitingFor;   // what the pad waits for, as signpad announces it; "": no wait
  // A signature: a result above 0 is the sign data's length, and the picture comes with it.
  bool signature;
  const char* ownBmpFile;  // the BMP file the export always writes (SignTest), or nullptr
  std::vector<InputUse> inputs;
  std::vector<OutputArea> outputs;  // for eb, what the e-money exports share (eb_exports.h)
  // Calls the export (`suffixA`: the A spelling, where there is one) with `in` and the areas of
  // newAreas(); the texts in `in` go to the pad as they are.
  int (*call)(int port, int speed, bool suffixA, const CallInputs& in, Areas& areas);

  bool takes(Input input) const;
  // Whether an output is masked unless revealed (signpad --show).
  bool masksOutputs() const;
  Areas newAreas() const;
};

// Every call, in signpad's order of commands.
const std::vector<PadCall>& padCalls();
// The row of a bridge method, or nullptr.
const PadCall* padCallForMethod(const std::string& method);

// One output of an answered call, in its area.
struct Output {
  const char* name;
  const std::uint8_t* bytes;
  std::size_t size;
  FieldKind kind;
  FieldKind logged;
};

// Whether the areas hold an answer after `result`: 0, or for a signature its length.
bool answered(const PadCall& call, int result);
// The outputs in `areas` after `result` (none when not answered): the e-money export's answer is
// masked where it passes card data, and its type is there for EbBeforeTransApp alone.
std::vector<Output> outputsOf(const PadCall& call, const CallInputs& in, const Areas& areas,
                              int result);
// Clears every area: no PIN field, password or card data stays in them.
void wipe(Areas& areas);

}  // namespace orveka::calls
