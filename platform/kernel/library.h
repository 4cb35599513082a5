#pragma once
// Loading a library at run time. A library is looked for in the program's own
// directory only, never in the current directory or on a search path: a file
// planted where the user happens to work must not run code in the program.
#include <cstdint>
#include <string>

#include "platform/kernel/kernel_types.h"

// Results below 32 are failures, as on the old platform; anything from 32 up
// is a handle for FreeLibrary.
constexpr uintptr_t kLibraryFileNotFound = 2;    // no such file beside the program, or the name holds a '/'
constexpr uintptr_t kLibraryInvalidFormat = 11;  // a file of that name that is no loadable library
constexpr uintptr_t kLibraryRefused = 20;        // its LibMain answered FALSE
constexpr uintptr_t kLibraryHandleMin = 32;

// Where libraries are looked for: the running program's directory, with a
// trailing '/'; empty when it cannot be told.
std::string LibraryDirectory();

// `name` is a plain file name, matched byte for byte ("BWCC.DLL").
// The first load of a library calls its exported `extern "C" BOOL
// LibMain(HINSTANCE self)` if it has one; loading it again hands back the same
// handle and only counts.
HINSTANCE LoadLibrary(LPCSTR name);
// The last FreeLibrary of a handle calls the library's `extern "C" void WEP()`
// if it has one, then unloads it. An unknown or already freed handle is ignored.
void FreeLibrary(HINSTANCE library);
