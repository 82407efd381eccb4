#include <windows.h>

#include <array>
#include <string>

#include "sign/bitmap/bitmap_temporary_names.h"
#include "sign/bitmap/file_replace.h"

namespace orveka {
namespace {

// Live writers hold a temporary for one write and flush: a writer that finds every slot taken
// waits for one, for a bounded time.
constexpr int kBusyRounds = 200;
constexpr DWORD kBusyPauseMs = 5;

// Where the separator between folder and file name falls ("" folder for a bare name).
std::size_t nameStart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

std::string temporaryOf(const std::string& path, unsigned slot) {
  const std::size_t start = nameStart(path);
  return path.substr(0, start) + bitmapTemporaryName(path.substr(start), slot);
}

bool holdsOurTemporary(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return false;
  std::array<std::uint8_t, kBitmapTemporaryCheckedBytes> start{};
  DWORD got = 0;
  if (!ReadFile(file, start.data(), static_cast<DWORD>(start.size()), &got, nullptr)) return false;
  return holdsBitmapTemporary({start.data(), got}, static_cast<std::uint64_t>(size.QuadPart));
}

// A live writer keeps its temporary open without sharing, so only one that a killed writer left
// opens here; it is deleted through the handle, and only if it holds what we write there. True
// when the name is free afterwards.
bool removeIfStale(const std::string& temporary) {
  const HANDLE file =
      CreateFileA(temporary.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  const bool removed =
      GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & notPlain) == 0 &&
      holdsOurTemporary(file) &&
      SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
  CloseHandle(file);
  return removed;
}

// Makes a temporary of `path` that no one else holds; INVALID_HANDLE_VALUE with the last error
// set when none can be made.
HANDLE makeTemporary(const std::string& path, std::string& temporary) {
  for (int round = 0; round < kBusyRounds; ++round) {
    if (round > 0) Sleep(kBusyPauseMs);
    for (unsigned slot = 0; slot < kBitmapTemporarySlots; ++slot) {
      temporary = temporaryOf(path, slot);
      for (int take = 0; take < 2; ++take) {
        const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_SHARING_VIOLATION) return file;
        if (take == 0 && !removeIfStale(temporary)) break;
      }
    }
  }
  SetLastError(ERROR_BUSY);
  return INVALID_HANDLE_VALUE;
}

bool writeAllAndFlush(HANDLE file, const std::uint8_t* bytes, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size &&
         FlushFileBuffers(file);
}

}  // namespace

bool replaceableFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  return (attributes & notPlain) == 0;
}

FileReplace replaceFileWith(const char* path, const std::uint8_t* bytes, std::size_t size) {
  const std::string target(path);
  for (unsigned slot = 0; slot < kBitmapTemporarySlots; ++slot) {
    removeIfStale(temporaryOf(target, slot));
  }
  std::string temporary;
  const HANDLE file = makeTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_BUSY ? FileReplace::Failed : FileReplace::NoTemporary;
  }
  const bool ok = writeAllAndFlush(file, bytes, size);
  CloseHandle(file);
  if (!ok) {
    DeleteFileA(temporary.c_str());
    return FileReplace::Failed;
  }
  // The C library's rename refuses an existing target on Windows; write-through flushes the
  // rename before it returns.
  if (!MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileA(temporary.c_str());
    return error == ERROR_ACCESS_DENIED ? FileReplace::NotReplaced : FileReplace::Failed;
  }
  return FileReplace::Replaced;
}

bool writeFileInPlace(const char* path, const std::uint8_t* bytes, std::size_t size) {
  const HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetEndOfFile(file) && writeAllAndFlush(file, bytes, size);
  CloseHandle(file);
  return ok;
}

}  // namespace orveka
