#pragma once

#include <cstddef>
#include <string>

namespace orveka::calls {

// The checks of a call's inputs, for signpad's options and the bridge's parameters alike; each
// says its refusal in its own words.

// 1 to 10 decimal digits.
bool isAmount(const std::string& text);
// A SHA-256 (64) or SHA-512 (128) digest in hex digits.
bool isDocumentDigest(const std::string& text);
// A prefix or tail: exactly two characters.
bool isTwoCharacters(const std::string& text);

constexpr std::size_t kAccountsFewest = 1;
constexpr std::size_t kAccountsMost = 10;

}  // namespace orveka::calls
