#pragma once
// Between the program's side of the accessibility layer and the module that
// serves the bus: the tree goes one way, the screen reader's requests the
// other. The module runs on a thread of its own and never touches a window.
#include "platform/accessibility/accessible_tree.h"

namespace accessibility {

// What a screen reader may ask of the program. Called on the bus's thread;
// each only queues the work for the program's thread, and returns at once.
class ProgramRequests {
 public:
  virtual ~ProgramRequests() = default;
  virtual void DoAction(NodeId node) = 0;  // the node's one action: press, select
  virtual void GrabFocus(NodeId node) = 0;
  // In characters; start == end puts the caret there.
  virtual void SetTextSelection(NodeId field, int start, int end) = 0;
};

class BusExporter {
 public:
  virtual ~BusExporter() = default;
  // On the program's thread: the tree as it is now. The bus is told what
  // changed since the tree before, later, on the module's thread.
  virtual void Publish(Tree tree) = 0;
};

// The module's one entry point, looked up by this name; `requests` outlives it.
using StartBusExporterProc = BusExporter* (*)(ProgramRequests* requests);
constexpr const char* kStartBusExporter = "StartBusExporter";
constexpr const char* kBusExporterModule = "velmar-atk.so";

}  // namespace accessibility
