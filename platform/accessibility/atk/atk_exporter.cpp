// The module that serves the accessibility bus: ATK's objects and the AT-SPI
// bridge on a thread of their own, with GLib's main loop, which the bridge
// needs. The program's thread only hands it trees; nothing here waits for
// the program, and the program never waits for the bus.
#include <atk-bridge.h>
#include <signal.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/accessibility/atk/atk_tree.h"
#include "platform/accessibility/exporter.h"

namespace accessibility {
namespace {

AtkTree* the_tree = nullptr;  // the bus's thread's alone

// ---- ATK's hooks for the toolkit: the root, the toolkit's name, and the
// global event listeners through which the bridge hears every signal.

struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener>& Listeners() {
  static auto* listeners = new std::map<guint, Listener>;
  return *listeners;
}

gboolean TellFocusAgain(gpointer) {
  if (the_tree != nullptr) the_tree->TellFocusAgain();
  return G_SOURCE_REMOVE;
}

// `event_type` is "Toolkit:Type:signal", "Gtk:AtkText:text-insert". The
// bridge listens only once a screen reader has told what it wants to hear,
// which is after the program's window and focus were first told: they are
// told again when it begins.
guint AddGlobalListener(GSignalEmissionHook listener, const gchar* event_type) {
  if (std::strcmp(event_type, "Gtk:AtkObject:state-change") == 0) g_idle_add(TellFocusAgain, nullptr);
  gchar** parts = g_strsplit(event_type, ":", 3);
  guint id = 0;
  if (g_strv_length(parts) == 3) {
    GType type = g_type_from_name(parts[1]);
    guint signal = type != 0 ? g_signal_lookup(parts[2], type) : 0;
    if (signal != 0) {
      static guint next = 1;
      id = next++;
      Listeners()[id] = {signal, g_signal_add_emission_hook(signal, 0, listener, g_strdup(event_type), g_free)};
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalListener(guint id) {
  auto it = Listeners().find(id);
  if (it == Listeners().end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  Listeners().erase(it);
}

AtkObject* Root() { return the_tree != nullptr ? the_tree->Root() : nullptr; }
const gchar* ToolkitName() { return "Velmar"; }
const gchar* ToolkitVersion() { return "1.0"; }

void TakeOverAtkUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->add_global_event_listener = AddGlobalListener;
  util->remove_global_event_listener = RemoveGlobalListener;
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  // The types whose signals the bridge listens to must exist when it asks for them.
  for (Role role : {Role::Dialog, Role::PushButton, Role::Text, Role::List, Role::ProgressBar})
    g_type_class_unref(g_type_class_ref(AccessibleTypeFor(role)));
}

class AtkExporter final : public BusExporter {
 public:
  explicit AtkExporter(ProgramRequests* requests) : requests_(requests) {}

  void Start() {
    // Every signal stays with the program's own thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread([this] { Serve(); }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  // The latest tree replaces one not yet applied: the bus hears of the
  // difference between what it was told last and what is there now.
  void Publish(Tree tree) override {
    std::lock_guard<std::mutex> hold(lock_);
    bool scheduled = pending_.has_value();
    pending_ = std::move(tree);
    if (scheduled) return;
    // Attached, not invoked: the call must run on the bus's thread whoever owns the context now.
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, ApplyPending, this, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
  }

 private:
  static gboolean ApplyPending(gpointer data) {
    auto* self = static_cast<AtkExporter*>(data);
    std::optional<Tree> tree;
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      tree.swap(self->pending_);
    }
    if (tree && the_tree != nullptr) the_tree->Apply(*tree);
    return G_SOURCE_REMOVE;
  }

  void Serve() {
    GMainContext* context = g_main_context_default();
    g_main_context_acquire(context);
    // The application's name comes with the first tree.
    Node application;
    application.role = Role::Application;
    the_tree = new AtkTree(requests_, application);
    TakeOverAtkUtil();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_context_release(context);
    g_main_loop_run(loop);
  }

  ProgramRequests* requests_;
  std::mutex lock_;
  std::optional<Tree> pending_;
};

}  // namespace
}  // namespace accessibility

extern "C" accessibility::BusExporter* StartBusExporter(accessibility::ProgramRequests* requests) {
  auto* exporter = new accessibility::AtkExporter(requests);
  exporter->Start();
  return exporter;
}
