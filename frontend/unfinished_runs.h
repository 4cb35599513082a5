#pragma once
// Runs that were interrupted (a crash, a kill, a power loss, a failure while
// the file was rewritten), as the main dialog finishes them: the file's name
// and the run's key in the dialog, and "&Ok", are all it takes.
#include <optional>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/run_record.h"
#include "platform/window/window_manager.h"

// At start: the records of runs that never touched their file are cleared,
// with their intermediate files. A run that may have rewritten part of its
// file is told in a box, with the file and the intermediate file it needs,
// and the file is named in the dialog's name field, so that typing the key
// and pressing "&Ok" finishes it. A file that is no longer found under its
// name may have been moved: the box says so, and the run is finished under
// the file's new name. Runs going on in another program are left alone.
void OfferUnfinishedRuns(HWND dialog);

// The text of that box for a run, whether its file is still found under its
// name, and how many more runs there are.
std::string DescribeUnfinishedRun(const RunRecord& record, bool found, size_t more);

// What the failure box adds when "&Ok" with the same key can finish the run.
std::string FinishingHint(const TransformResult& result);
