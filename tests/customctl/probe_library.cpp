// A library for the loading tests: it records its entry points in the
// process's environment, where the test reads them, and LibMain answers as
// the build asked it to.
#include <cstdlib>
#include <string>

#include "platform/window/win_types.h"

namespace {

void Record(const char* call) {
  const char* before = std::getenv("PROBE_LIBRARY_CALLS");
  std::string calls = before != nullptr ? before : "";
  setenv("PROBE_LIBRARY_CALLS", (calls + call).c_str(), 1);
}

}  // namespace

extern "C" BOOL LibMain(HINSTANCE) {
  Record("L");
  return PROBE_LIBMAIN_ANSWER;
}

extern "C" void WEP() { Record("W"); }
