#pragma once
// What an interrupted batch (batch_transform.h) leaves to finish, taken
// together where no key is needed. A batch's record says of each run that its
// file may be rewritten just before that file's rewrite begins, so the runs
// whose files the rewrites never reached are recorded as untouched, as a
// single run's are, and go without a key: their copies, each still its run's
// (identity and lock, as run_finish.h takes them), removed, each directory's
// removals made durable once, and then the runs leave their records, one
// write for each record. The runs the rewrites reached are finished each as
// a single run is: without the key where the file is wholly its result
// already (SettleRun), with it otherwise (FinishRun).
#include <vector>

#include "cipher/run_record.h"

// Settles, together and without a key, the runs that may have rewritten their
// files (ToFinish) whose files are wholly their results already: each file
// still the recorded one, with its size, locked with its copy, made durable
// and read whole against the recorded checksum; then the copies, each checked
// again as still its run's, removed, and their removals and the records
// ended as above; for each run whether it was settled. Any other stays as it
// was, for SettleRun or FinishRun (run_finish.h) to finish or say why not.
std::vector<bool> SettleRuns(const std::vector<RunRecord>& runs);

// Lets go of runs that never touched their files (StandingOf: Untouched or
// CopyLost) and do not go on, together, as above; for each run whether it was
// let go of. A run whose copy another run holds, or that no longer stands so,
// keeps its record and its copy.
std::vector<bool> ClearRuns(const std::vector<RunRecord>& runs);
