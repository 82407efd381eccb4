// clang-format off
#include <winsock2.h>  // before windows.h, as Boost.Asio's headers (through peer_owner.h) need
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

#include "peer_owner_win32.h"

namespace orveka::bridge {
namespace {

// unique_ptr calls this only for a non-null pointer, so a failed OpenProcess, which gives null,
// leads to no CloseHandle.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The token's user, as the bytes of its TOKEN_USER; empty when it cannot be read.
std::vector<unsigned char> tokenUser(HANDLE token) {
  DWORD size = 0;
  // Without a buffer this call fails and only sets the size needed; the size stays 0 when the
  // token cannot be asked at all.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0 || size > 4096) return {};
  std::vector<unsigned char> user(size);
  if (!GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

// The SID lies inside the vector's own bytes: the vector must outlive the pointer, must not be
// resized meanwhile and must not be empty.
PSID sidOf(std::vector<unsigned char>& user) {
  return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::string sidText(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "a user whose SID has no text";
  std::string out(text);
  // The text was allocated by the system and is the caller's to free, so it is copied into a
  // string first.
  LocalFree(text);
  return out;
}

std::string failure(const std::string& what, DWORD error) {
  return what + " (error " + std::to_string(error) + ")";
}

}  // namespace

// Compares the user in the process's token with the one in this process's own token. A denied
// access at either step towards the other token already answers OtherUser; other failures give
// Unknown with the error's number.
PeerCheck processOwner(std::uint32_t pid) {
  const std::string name = "pid " + std::to_string(pid);
  if (pid == 0) return {PeerOwner::Unknown, "the system names no owner process (pid 0)"};
  const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) {
    // Read at once, before another system call can overwrite it.
    const DWORD error = GetLastError();
    // Windows lets a user open any process of their own for this much; refused, it is another's.
    if (error == ERROR_ACCESS_DENIED) {
      return {PeerOwner::OtherUser, name + ", a process this user may not open"};
    }
    return {PeerOwner::Unknown, failure(name + ": no such process", error)};
  }
  HANDLE opened = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &opened)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      return {PeerOwner::OtherUser, name + ", whose token this user may not read"};
    }
    return {PeerOwner::Unknown, failure(name + ": its token cannot be read", error)};
  }
  const Handle token(opened);
  std::vector<unsigned char> theirs = tokenUser(token.get());
  if (theirs.empty()) {
    return {PeerOwner::Unknown, failure(name + ": its token has no user", GetLastError())};
  }
  HANDLE ownOpened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &ownOpened)) {
    return {PeerOwner::Unknown, failure("this process's token cannot be read", GetLastError())};
  }
  const Handle ownToken(ownOpened);
  std::vector<unsigned char> ours = tokenUser(ownToken.get());
  if (ours.empty()) {
    return {PeerOwner::Unknown, failure("this process's token has no user", GetLastError())};
  }
  // Compares the SIDs by value, as the two pointers lead into different buffers; both vectors are
  // still alive here.
  const bool same = EqualSid(sidOf(theirs), sidOf(ours)) != 0;
  return {same ? PeerOwner::SameUser : PeerOwner::OtherUser,
          name + " (" + sidText(sidOf(theirs)) + ")"};
}

}  // namespace orveka::bridge
