#pragma once

#include <string>

namespace orveka::sim {

class PadSimulator;

// Loads a pad script: one instruction a line, '#' starts a comment.
//
//   on <code> [reply] [faults] [after <ms>] [times <n> | always]
//       code:   the request code in hex (A0, E3, ...)
//       reply:  silent | ack | esc | eot | nak [<n>] | payload <hex byte> ...
//               (no reply word: what a well-behaved pad answers)
//       faults: bad-check | truncated | noise | oversize | lying-length [<delta>] | drop-line
//   customer <action> [after <ms>] [always]
//       action: types <text> | pin <field> | card <text> | account <text>
//               | sign <built-in name or stroke/BMP file> | esc | gives-up
//
// False with `error` naming the line when the script does not make sense; nothing of it is
// applied then.
bool applyPadScript(const std::string& script, PadSimulator& sim, std::string* error);

}  // namespace orveka::sim
