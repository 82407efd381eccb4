#pragma once

#include <cstddef>
#include <string>

namespace orveka {

// Clears key material in a way the optimiser may not drop as a dead store.
inline void secureWipe(void* data, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// Clears a text that held a secret, then empties it.
inline void secureWipe(std::string& text) {
  secureWipe(text.data(), text.size());
  text.clear();
}

}  // namespace orveka
