#pragma once

#include <string>
#include <vector>

namespace orveka::calls {

struct EbExport;

// The inputs of one call, checked (input_checks.h): what signpad's options and the bridge's
// parameters fill in. Each call reads the members its row of the table names.
struct CallInputs {
  std::string amount;                 // 1 to 10 decimal digits
  std::string documentDigest;         // SHA-256 or SHA-512 in hex digits; empty: no document bound
  std::string bmpFile;                // where the signature's BMP file goes
  std::string model;                  // a pad model's stored spelling
  std::string text;                   // the text the pad shows with the request
  std::string pictureFile;            // a 128x64 one-bit BMP file
  std::string picture;                // its bytes, when they come with the request (the bridge)
  std::string prefix = "00";          // two characters
  std::vector<std::string> accounts;  // one to ten
  std::string tail = "00";            // two characters
  const EbExport* ebExport = nullptr;
  std::vector<std::string> args;  // the e-money export's arguments, in its order
};

}  // namespace orveka::calls
