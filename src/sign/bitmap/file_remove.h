#pragma once

namespace orveka {

// Removes the plain file at `path`, if there is one; a link, folder, device or pipe there is
// left alone. True when no plain file remains at the path.
bool removePlainFile(const char* path);

}  // namespace orveka
