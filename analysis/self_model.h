#pragma once
// The cost of a reading under the model its own bytes teach as they are
// read: each byte is coded by the counts of the bytes before it, after the
// same context and alone; the context is the byte before it or, in a picture
// or a sound of several bytes a pixel or a sample, the same byte of the one
// before, whichever explains the reading better. A picture of few colours, a table or a sound explains
// itself far better this way than any model of other files does: where a
// generic model finds a run of one palette index as unlikely as its neighbour,
// the file's own counts make the run cheap and the odd byte in it dear.
// Being a sequential code, it pays for what it learns, so readings compare
// fairly under it.
#include <cstdint>

#include "analysis/byte_model.h"
#include "analysis/file_sample.h"
#include "analysis/keystream_solver.h"

namespace analysis {

// In sixteenths of a bit, the format's fixed bytes included; no more than
// `budget` bytes of the sample's start are looked at.
int64_t SelfModelCost(const FileSample& sample, const PositionCosts& costs, const RankedCandidate& candidate,
                      int64_t budget);

// Every free class of M changed by the one constant that the own model
// likes best. A generic model takes a white picture for a black one (it has
// seen more zeros), which the own model cannot tell apart but for the middle
// class of an odd key length, which no change of M touches: only there it
// tells, and only there it is asked. True when M changed.
bool ShiftUnderSelfModel(const FileSample& sample, const PositionCosts& costs, RankedCandidate& candidate,
                         int64_t budget);

}  // namespace analysis
