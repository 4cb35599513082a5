/*
 * Connects the program's windows with the module that serves the bus. Window events reach Heard,
 * which notes the top-level window and queues one reading for the program's thread; Publish then
 * hands the new tree to the exporter. Requests come the other way on the bus's thread and are
 * queued likewise, so windows are touched on the program's thread alone. Start must have loaded
 * the exporter before anything is published.
 */
#include "platform/accessibility/program_export.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/library.h"
#include "platform/kernel/text_units.h"
#include "platform/window/window_manager.h"

namespace accessibility {
namespace {

ProgramExport* the_export = nullptr;

constexpr DWORD kFirstEvent = EVENT_SYSTEM_FOREGROUND;
constexpr DWORD kLastEvent = EVENT_OBJECT_TEXTSELECTIONCHANGED;

HWND WindowOf(NodeId node) { return reinterpret_cast<HWND>(node.window); }

HWND TopLevelOf(HWND hwnd) {
  while (hwnd != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0) hwnd = GetParent(hwnd);
  return hwnd;
}

// Only what the user could reach: a control of an enabled window, itself enabled.
bool Reachable(HWND hwnd) { return IsWindow(hwnd) && IsWindowEnabled(hwnd) && IsWindowEnabled(TopLevelOf(hwnd)); }

// As a click on the item: selected, and the dialog told as of the user's choice.
void SelectItem(HWND list, int item) {
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
  // LB_SETCURSEL does not notify the parent by itself, so the message a real click would cause is
  // posted here, if the list's style asks for it.
  if (GetWindowLong(list, GWL_STYLE) & LBS_NOTIFY)
    PostMessage(GetParent(list), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(list)), LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
}

BusExporter* LoadExporter(ProgramRequests* requests) {
  std::string path = LibraryDirectory() + kBusExporterModule;
  // RTLD_NODELETE keeps the module's code in memory even if it is closed, as its own thread may
  // still be running in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  auto start = module != nullptr ? reinterpret_cast<StartBusExporterProc>(dlsym(module, kStartBusExporter)) : nullptr;
  BusExporter* exporter = start != nullptr ? start(requests) : nullptr;
  if (exporter == nullptr) {
    const char* why = module == nullptr ? dlerror() : "ohne Einstieg";
    std::fprintf(stderr, "velmar: Bildschirmleser: %s l\xC3\xA4sst sich nicht laden (%s)\n", path.c_str(), why);
  }
  return exporter;
}

}  // namespace

ProgramExport* ProgramExport::Start(const std::string& name) {
  auto* program = new ProgramExport(name);
  program->exporter_ = LoadExporter(program);
  if (program->exporter_ == nullptr) {
    delete program;
    return nullptr;
  }
  // Set before the hook, because Hear drops events while there is no export.
  the_export = program;
  SetWinEventHook(kFirstEvent, kLastEvent, Hear);
  program->Publish();
  return program;
}

void ProgramExport::Hear(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG id_object, LONG) {
  if (the_export != nullptr) the_export->Heard(event, hwnd, id_object);
}

// The tree is read once the program's thread comes back to its messages:
// a dialog being built tells of each control, and is read when it is whole.
void ProgramExport::Heard(DWORD event, HWND hwnd, LONG id_object) {
  HWND top = TopLevelOf(hwnd);
  if (event == EVENT_OBJECT_DESTROY && id_object == OBJID_WINDOW) reader_.Forget(hwnd);
  if (top != nullptr && std::find(known_.begin(), known_.end(), top) == known_.end()) known_.push_back(top);
  // Many events in a row share one reading: the first queues it, the others find the flag set.
  if (publish_queued_) return;
  publish_queued_ = true;
  CallOnProgramThread([this] {
    // Cleared before the reading, so that an event raised during it queues another one.
    publish_queued_ = false;
    Publish();
  });
}

void ProgramExport::Publish() {
  // Windows may have gone between the event and this call, so dead handles are dropped before the
  // reader asks them anything.
  std::erase_if(known_, [](HWND hwnd) { return !IsWindow(hwnd); });
  exporter_->Publish(reader_.Read(known_));
}

void ProgramExport::DoAction(NodeId node) {
  CallOnProgramThread([node] {
    HWND hwnd = WindowOf(node);
    // Checked when the queued call runs, not when the request comes in, since the window may have
    // closed or been disabled in between.
    if (!Reachable(hwnd)) return;
    if (node.item >= 0)
      SelectItem(hwnd, node.item);
    else
      PostMessage(hwnd, BM_CLICK, 0, 0);
  });
}

void ProgramExport::GrabFocus(NodeId node) {
  CallOnProgramThread([node] {
    HWND hwnd = WindowOf(node);
    if (!Reachable(hwnd)) return;
    if (node.item >= 0) SelectItem(hwnd, node.item);
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) == 0)
      SetActiveWindow(hwnd);
    else
      PostMessage(GetParent(hwnd), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd), TRUE);
  });
}

void ProgramExport::SetTextSelection(NodeId field, int start, int end) {
  CallOnProgramThread([field, start, end] {
    HWND hwnd = WindowOf(field);
    if (!Reachable(hwnd)) return;
    std::string text = WindowText(hwnd);
    // The reverse of what DescribeEdit does: characters become byte offsets in the text as it is
    // now, with negative positions taken as 0. Both must be worked out before the text is wiped,
    // which is done because the field may hold a password.
    size_t from = text::BytesOfCharacters(text, static_cast<size_t>(std::max(start, 0)));
    size_t to = text::BytesOfCharacters(text, static_cast<size_t>(std::max(end, 0)));
    explicit_bzero(text.data(), text.size());
    SendMessage(hwnd, EM_SETSEL, from, static_cast<LPARAM>(to));
  });
}

}  // namespace accessibility
