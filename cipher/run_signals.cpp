/*
 * Turns SIGINT, SIGTERM and SIGHUP into a note that callers poll with RunSignal, instead of the
 * program ending midway; nested catches share one set of handlers.
 */
#include "cipher/run_signals.h"

#include <signal.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
volatile sig_atomic_t noted = 0;
int depth = 0;  // the runs that caught the signals and have not released them

void Note(int signal) { noted = signal; }

}  // namespace

void CatchRunSignals() {
  if (depth++ > 0) return;
  // Only the outermost catch clears the note, so it stays readable after the release, until then.
  noted = 0;
  struct sigaction catching = {};
  catching.sa_handler = Note;
  catching.sa_flags = SA_RESTART;
  sigemptyset(&catching.sa_mask);
  for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; ++k) sigaction(kSignals[k], &catching, &previous[k]);
}

void ReleaseRunSignals() {
  if (depth == 0 || --depth > 0) return;
  for (size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; ++k) sigaction(kSignals[k], &previous[k], nullptr);
}

int RunSignal() { return noted; }

void RaiseRunSignal(int signal) {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Were the signal still blocked, it would stay pending and raise would return without ending the
  // program.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}
