#include "platform/kernel/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct LoadedLibrary {
  uintptr_t handle;
  void* module;  // from dlopen
  int count;
};

// Handles are handed out once and never again, so a stale handle cannot free
// a library loaded later.
uintptr_t next_handle = 0x1000;
std::vector<LoadedLibrary> loaded;

HINSTANCE AsInstance(uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

LoadedLibrary* Find(uintptr_t handle) {
  for (LoadedLibrary& library : loaded)
    if (library.handle == handle) return &library;
  return nullptr;
}

}  // namespace

std::string LibraryDirectory() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

HINSTANCE LoadLibrary(LPCSTR name) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return AsInstance(kLibraryFileNotFound);
  std::string directory = LibraryDirectory();
  if (directory.empty()) return AsInstance(kLibraryFileNotFound);
  std::string path = directory + name;

  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return AsInstance(kLibraryFileNotFound);
  // The path always holds a '/', so dlopen takes it as it is and searches
  // nowhere. The code stays mapped after the last FreeLibrary: a window class
  // that a library could not unregister, because windows of it were still
  // alive, must not be left pointing into unmapped code.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) return AsInstance(kLibraryInvalidFormat);

  for (LoadedLibrary& library : loaded)
    if (library.module == module) {
      dlclose(module);  // the first load holds it open
      ++library.count;
      return AsInstance(library.handle);
    }

  uintptr_t handle = next_handle++;
  using LibMainProc = BOOL (*)(HINSTANCE);
  if (auto lib_main = reinterpret_cast<LibMainProc>(dlsym(module, "LibMain"))) {
    if (!lib_main(AsInstance(handle))) {
      dlclose(module);
      return AsInstance(kLibraryRefused);
    }
  }
  loaded.push_back({handle, module, 1});
  return AsInstance(handle);
}

void FreeLibrary(HINSTANCE instance) {
  LoadedLibrary* library = Find(reinterpret_cast<uintptr_t>(instance));
  if (library == nullptr || --library->count > 0) return;
  void* module = library->module;
  std::erase_if(loaded, [module](const LoadedLibrary& entry) { return entry.module == module; });
  using WepProc = void (*)();
  if (auto wep = reinterpret_cast<WepProc>(dlsym(module, "WEP"))) wep();
  dlclose(module);
}
