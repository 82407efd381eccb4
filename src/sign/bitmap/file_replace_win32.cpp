#include <windows.h>

#include <string>

#include "sign/bitmap/bitmap_temporary_names.h"
#include "sign/bitmap/file_replace.h"

namespace orveka {
namespace {

// The folder part of `path`, with its separator ("" for a bare name).
std::string folderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// A live writer keeps its temporary open without delete sharing, so only the ones that killed
// writers left can be deleted.
void removeStaleTemporaries(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + "*~").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        isBitmapTemporaryName(found.cFileName)) {
      DeleteFileA((folder + found.cFileName).c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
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
  removeStaleTemporaries(folderOf(path));
  const std::string temporary = bitmapTemporaryName(path);
  const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileReplace::NoTemporary;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) &&
                  written == size && FlushFileBuffers(file);
  CloseHandle(file);
  // The C library's rename refuses an existing target on Windows; write-through flushes the
  // rename before it returns.
  if (!ok ||
      !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return FileReplace::Failed;
  }
  return FileReplace::Replaced;
}

}  // namespace orveka
