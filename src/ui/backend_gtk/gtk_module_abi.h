#pragma once

// What the core library and the GTK window module agree on. The module is a separate shared
// object, loaded at run time, so that the core never depends on GTK: the core looks up one
// extern "C" entry point and gets a WindowBackend from it.

namespace orveka::ui {
class WindowBackend;
}

namespace orveka::ui::gtk_module {

// The module's file, beside the library's own file.
inline constexpr const char* kFileName = "libOrvekaSignPadGtk.so";
// Set and not empty: the module's full path instead (tests, a module installed elsewhere).
inline constexpr const char* kPathVariable = "ORVEKA_GTK_MODULE";
inline constexpr const char* kEntryName = "orveka_gtk_backend";
// Raised whenever WindowBackend, BackendWindow or DialogInput change their members, so a
// module built against another layout refuses to start instead of calling the wrong slot.
inline constexpr int kInterfaceVersion = 1;

// Null when the module is of another interface version or GTK cannot start (no display).
using EntryFunction = WindowBackend* (*)(int interfaceVersion);

}  // namespace orveka::ui::gtk_module
