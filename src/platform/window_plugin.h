// What the optional window plugin needs from the operating system: whether
// a display is there, and loading the plugin's entry point.
#pragma once

#include <string>

namespace vantrel::platform {

// True when a graphical display is named (X11 or Wayland).
bool DisplayAvailable();

// Loads the shared library at path for good and returns the address of
// symbol in it, or null when either cannot be had. The library is never
// unloaded: a toolkit once started cannot be taken out of a process.
void *LoadPluginSymbol(const std::string &path, const char *symbol);

// The folder part of a file path, without the trailing separator.
std::string FolderOf(const std::string &path);
// The file name of the window plugin in a folder.
std::string WindowPluginPath(const std::string &folder);

// The calling thread's active window, as an owner for the library's
// windows, or null where the platform has no such notion (X11 gives none
// per thread).
void *ActiveWindowOfThisThread();

}  // namespace vantrel::platform
