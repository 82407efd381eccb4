#pragma once

#include <cstdio>
#include <string>

namespace orveka::report {

// Opens the trace file for appending, created readable by its owner only. Anything but a plain
// file of one name is refused (a link, a pipe, a device, a folder), and the open never waits:
// null then, and the call runs untraced.
std::FILE* openTraceFile(const std::string& path);

}  // namespace orveka::report
