#pragma once

#include <string_view>

namespace orveka::bridge {

// A file of the demo page, built into the tool (examples/web and the JavaScript client).
struct DemoFile {
  std::string_view path;  // under /demo/, e.g. "index.html"
  std::string_view contentType;
  std::string_view body;
};

// nullptr when there is no such file.
const DemoFile* demoFile(std::string_view path);

}  // namespace orveka::bridge
