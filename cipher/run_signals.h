#pragma once
// While a run lasts, SIGINT, SIGTERM and SIGHUP do not end the process at
// once: their handler only notes the signal, and the run, which looks between
// blocks, stops where stopping is safe. Before the user's file is written the
// run stops, removes its intermediate file and leaves the file as it was;
// once the file is being rewritten it stops with the intermediate file and
// the record of the run kept, so that the run can be finished. Whoever called
// the run then ends the process by the same signal (RaiseRunSignal), so that
// its exit status says the run did not complete.

// Installs the handlers and forgets any signal noted before. Within a run
// that caught them already (a copy written while a run is finished), it only
// counts: the outer run keeps what was noted, and its release, the last one,
// puts back what was in force before it.
void CatchRunSignals();
// Puts back the dispositions that were in force before CatchRunSignals.
void ReleaseRunSignals();
// The signal noted since CatchRunSignals; 0 when none came.
int RunSignal();
// Ends the process by this signal, as it would have ended without the run's
// handlers. Returns only when that signal does not end a process.
void RaiseRunSignal(int signal);
