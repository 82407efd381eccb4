#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "call_report.h"

namespace orveka::signpad {

// The signature in the formats other than the BMP, into the files the user names (empty: not
// asked for).
struct SignatureFiles {
  std::string png;
  std::string svg;
  std::string points;
};

// Adds --png, --svg and --points to a signature command.
void addSignatureFileOptions(CLI::App* command, SignatureFiles* files);

// After a signature call that returned its sign data, on the thread that made it (before any
// other call): each file asked for written from the library's copy of the signature, its path
// in the report; one that cannot be is a warning and the status kExitNoPicture.
void writeSignatureFiles(CallReport& report, const SignatureFiles& files);

}  // namespace orveka::signpad
