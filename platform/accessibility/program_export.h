#pragma once
// The program's side of the export: it hears the window manager's events,
// reads the tree afresh once the program's thread is done with what caused
// them, and hands it to the module that serves the bus; the screen reader's
// requests come back to the program's thread as the messages a user's input
// would have sent.
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility/exporter.h"
#include "platform/accessibility/tree_reader.h"
#include "platform/window/win_types.h"

namespace accessibility {

class ProgramExport final : public ProgramRequests {
 public:
  // On the program's thread: loads the module and starts it, or tells on
  // standard error why it could not; nullptr then.
  static ProgramExport* Start(const std::string& name);

  void DoAction(NodeId node) override;
  void GrabFocus(NodeId node) override;
  void SetTextSelection(NodeId field, int start, int end) override;

 private:
  explicit ProgramExport(const std::string& name) : reader_(name) {}
  static void Hear(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG id_object, LONG id_child);
  void Heard(DWORD event, HWND hwnd, LONG id_object);
  void Publish();

  TreeReader reader_;
  BusExporter* exporter_ = nullptr;
  std::vector<HWND> known_;  // top-level windows heard of, to find the stack from
  bool publish_queued_ = false;
};

}  // namespace accessibility
