#pragma once

namespace orveka {

// Renames `from` over `to` in one step, replacing an existing `to`; both lie in the same folder.
// True on success.
bool replaceFile(const char* from, const char* to);

}  // namespace orveka
