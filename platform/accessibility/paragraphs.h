#pragma once
// Old templates lay a paragraph out as one static line under the other. A
// screen reader that reads each line as a label of its own breaks sentences
// in the middle, so the lines of one paragraph are told as one label.
#include <vector>

#include "platform/accessibility/accessible_tree.h"

namespace accessibility {

// Joins, among `children` of one window (nodes of `tree`), each run of labels
// that stand directly one under the other in the same column with no blank
// line between: the first takes the joined text and the run's extents, the
// others leave the tree. A label that names a field stays as it is.
void JoinParagraphs(Tree& tree, std::vector<NodeId>& children);

}  // namespace accessibility
