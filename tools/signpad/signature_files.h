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
  std::string evidence;
  std::string document;  // the file whose SHA-256 the evidence record states
};

// Adds --png, --svg, --points, --evidence and --document to a signature command.
void addSignatureFileOptions(CLI::App* command, SignatureFiles* files);

// Before the signature call, on the thread that makes it: the SHA-256 of --document bound to
// it (orveka_bind_document). False with `error` when the file cannot be read.
bool bindDocument(const SignatureFiles& files, std::string* error);

// After a signature call that returned its sign data, on the thread that made it (before any
// other call): each file asked for written from the library's copy of the signature, its path
// in the report; one that cannot be is a warning and the status kExitNoPicture.
void writeSignatureFiles(CallReport& report, const SignatureFiles& files);

}  // namespace orveka::signpad
