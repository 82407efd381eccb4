#include <windows.h>

#include <string>

#include "bridge_child.h"
#include "launcher_names.h"

namespace orveka::launcher {

struct BridgeChild::Handles {
  HANDLE job = nullptr;
  HANDLE process = nullptr;
  HANDLE stopRequest = nullptr;
  DWORD processId = 0;

  ~Handles() {
    for (HANDLE handle : {stopRequest, process, job}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }
};

namespace {

std::string lastErrorText(const char* what) {
  return std::string(what) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

// An inheritable handle for the child's standard streams: the log opened for appending (so that
// each run's lines follow the last), or NUL where there is no log.
HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

BridgeChild::BridgeChild(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

BridgeChild::~BridgeChild() = default;

std::unique_ptr<BridgeChild> BridgeChild::start(const std::wstring& signpad,
                                                const std::wstring& arguments,
                                                const std::wstring& logPath, std::string* why) {
  auto handles = std::make_unique<Handles>();
  // Closing the job's last handle ends the bridge: when the launcher ends, or is ended, the
  // bridge goes with it and nobody is left holding its port.
  handles->job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (handles->job == nullptr ||
      !SetInformationJobObject(handles->job, JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    *why = lastErrorText("cannot make the job object");
    return nullptr;
  }

  HANDLE log = inheritable(logPath, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
  if (log == INVALID_HANDLE_VALUE) log = inheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  HANDLE input = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = log;
  startup.hStdError = log;

  std::wstring command = L"\"" + signpad + L"\" serve";
  if (!arguments.empty()) command += L" " + arguments;
  const std::wstring folder = signpad.substr(0, signpad.find_last_of(L'\\') + 1);
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job and its stop event exists, so that neither can be missed.
  const BOOL created = CreateProcessW(
      signpad.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  const std::string failure = created ? std::string() : lastErrorText("cannot start signpad.exe");
  for (HANDLE handle : {log, input}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!created) {
    *why = failure;
    return nullptr;
  }
  handles->process = started.hProcess;
  handles->processId = started.dwProcessId;
  const std::wstring stopName = kBridgeStopEventPrefix + std::to_wstring(started.dwProcessId);
  handles->stopRequest = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
  // An event of that name still held by someone, left from a process of the same id, is this
  // bridge's now: unset.
  if (handles->stopRequest != nullptr) ResetEvent(handles->stopRequest);
  if (!AssignProcessToJobObject(handles->job, started.hProcess) ||
      handles->stopRequest == nullptr) {
    *why = lastErrorText("cannot put signpad.exe in its job");
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    return nullptr;
  }
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  return std::unique_ptr<BridgeChild>(new BridgeChild(std::move(handles)));
}

void* BridgeChild::process() const {
  return handles_->process;
}

unsigned long BridgeChild::processId() const {
  return handles_->processId;
}

bool BridgeChild::stopAskedFor() const {
  return WaitForSingleObject(handles_->stopRequest, 0) == WAIT_OBJECT_0;
}

unsigned long BridgeChild::exitStatus() const {
  DWORD status = 1;
  GetExitCodeProcess(handles_->process, &status);
  return status;
}

void BridgeChild::stop(unsigned long graceMs) {
  SetEvent(handles_->stopRequest);
  if (WaitForSingleObject(handles_->process, graceMs) == WAIT_OBJECT_0) return;
  TerminateJobObject(handles_->job, 1);
  WaitForSingleObject(handles_->process, 5000);
}

}  // namespace orveka::launcher
