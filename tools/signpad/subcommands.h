#pragma once

namespace orveka::signpad {

// `signpad sim`: serves a simulated pad until SIGINT or SIGTERM. Returns the exit status.
int runSim(int argc, char** argv);

// The exports, one family a command; `argv[0]` is the command's name.
int runSign(int argc, char** argv);
int runTest(int argc, char** argv);
int runKeypad(int argc, char** argv);
int runPin(int argc, char** argv);
int runPassword(int argc, char** argv);
int runRf(int argc, char** argv);
int runQr(int argc, char** argv);
int runEb(int argc, char** argv);
int runCashIc(int argc, char** argv);

// The settings, a picture from sign data, and the demonstration.
int runConfig(int argc, char** argv);
int runDecode(int argc, char** argv);
int runDemo(int argc, char** argv);

}  // namespace orveka::signpad
