#include "ui/gtk_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ui/backend_gtk/gtk_module_abi.h"

namespace orveka::ui {
namespace {

// The folder of the file this code is in: the shared library, or a program that links the core.
std::string ownFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&loadGtkBackend), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  const std::string file(info.dli_fname);
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// Installed, the module has a folder of its own under the library's (lib/<multiarch>/
// orveka-signpad/, the name from the build: ORVEKA_GTK_MODULE_FOLDER); in a build tree it sits
// beside the library.
std::string modulePath() {
  const char* forced = std::getenv(gtk_module::kPathVariable);
  if (forced != nullptr && forced[0] != '\0') return forced;
  const std::string folder = ownFolder();
  std::string installed = folder + "/" + ORVEKA_GTK_MODULE_FOLDER + "/" + gtk_module::kFileName;
  if (::access(installed.c_str(), F_OK) == 0) return installed;
  return folder + "/" + gtk_module::kFileName;
}

}  // namespace

WindowBackend* loadGtkBackend() {
  // Never closed: the module's GTK thread runs until the process ends. Loading an already
  // loaded module again only finds it.
  void* module = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) return nullptr;
  void* entry = ::dlsym(module, gtk_module::kEntryName);
  if (entry == nullptr) return nullptr;
  return reinterpret_cast<gtk_module::EntryFunction>(entry)(gtk_module::kInterfaceVersion);
}

}  // namespace orveka::ui
