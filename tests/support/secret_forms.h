#pragma once

#include <string>
#include <vector>

namespace orveka::test {

// Every form in which a key value could show: its hex text in either case, bare or spaced as a
// dump, the 8 bytes it stands for, and each half of all of these.
std::vector<std::string> keyForms(const std::string& hex);

}  // namespace orveka::test
