// A shared library loaded at run time by name, unloaded with its owner.
#pragma once

#include <memory>
#include <string>

namespace vantrel::platform {

class DynamicLibrary {
 public:
  // Loads a library by its bare name from where the system keeps its own
  // and, on Windows, the host program's folder, or from an absolute path;
  // never from the current folder, where anyone could have put a file of
  // that name (on Windows not from PATH either). A relative path is
  // refused. Null when it cannot be found or loaded.
  static std::unique_ptr<DynamicLibrary> Open(const std::string &name);

  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary &) = delete;
  DynamicLibrary &operator=(const DynamicLibrary &) = delete;

  // The entry point of that name, or null when the library has none.
  void *Symbol(const char *name) const;

  // The entry point cast to its function type, or null.
  template <typename F>
  F Function(const char *name) const {
    static_assert(sizeof(F) == sizeof(void *));
    return reinterpret_cast<F>(Symbol(name));
  }

 private:
  explicit DynamicLibrary(void *h) : handle_(h) {}
  void *handle_;
};

}  // namespace vantrel::platform
