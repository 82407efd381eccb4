#pragma once

#include <CLI/CLI.hpp>

#include "command_set.h"

namespace orveka::signpad {

// Each adds its subcommand(s) to `app` and what they run to `commands`.

// sign, test, keypad, pin, password, rf, qr, cashic: one export each.
void addCallCommands(CLI::App& app, CommandSet& commands);
// eb EXPORT ...: the e-money exports.
void addEbCommand(CLI::App& app, CommandSet& commands);
// config show | set | unset.
void addConfigCommand(CLI::App& app, CommandSet& commands);
// decode: sign data to a BMP file and a preview.
void addDecodeCommand(CLI::App& app, CommandSet& commands);
// ports: the serial ports of this machine and the COM<n> settings that name them.
void addPortsCommand(CLI::App& app, CommandSet& commands);
// demo and sim: the simulated pad.
void addDemoCommand(CLI::App& app, CommandSet& commands);
void addSimCommand(CLI::App& app, CommandSet& commands);
// serve: the browser bridge.
void addServeCommand(CLI::App& app, CommandSet& commands);
// evidence seal | open | show | verify: a signature's evidence record.
void addEvidenceCommand(CLI::App& app, CommandSet& commands);
void addEvidenceVerifyCommand(CLI::App& evidence, CommandSet& commands);
// pdf sign: the signature into the PDF it was given for.
void addPdfCommand(CLI::App& app, CommandSet& commands);

}  // namespace orveka::signpad
