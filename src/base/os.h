#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>

namespace orveka {

// The library's calls on the operating system that keep no state: each a few lines, written
// once per platform (os_posix.cpp, os_win32.cpp). A difference that holds state or is a seam of
// its own (the serial port, the settings backend, the window backends) has a pair of its own.

// The current local time broken down, by the platform's thread-safe conversion; false when the
// clock cannot be read.
bool localTimeNow(std::tm& out);

// Reads the first bytes of a plain file into `out` (the rest left as it is); a shorter file is no
// error. False when `path` cannot be opened or is anything but a plain file (a pipe, a device, a
// folder): it is opened without waiting, so a pipe with no writer never holds the call.
bool readPlainFileStart(const char* path, std::span<std::uint8_t> out);

// Removes the plain file at `path`, if there is one; a link, folder, device or pipe there is
// left alone. True when no plain file remains at the path.
bool removePlainFile(const char* path);

// Opens the file at `path` for appending, created readable by its owner only (the trace).
// Anything but a plain file of one name is refused (a link, a pipe, a device, a folder), and the
// open never waits: null then.
std::FILE* openPrivateFileToAppend(const std::string& path);

// The platform's English text for an errno (POSIX) or Win32 error code, with the code.
std::string systemErrorText(int error);

}  // namespace orveka
