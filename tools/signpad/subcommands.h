#pragma once

namespace orveka::signpad {

// `signpad sim`: serves a simulated pad until SIGINT or SIGTERM. Returns the exit status.
int runSim(int argc, char** argv);

}  // namespace orveka::signpad
