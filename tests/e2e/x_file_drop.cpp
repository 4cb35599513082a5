/*
 * Plays the source side of an XDND drop over an X connection of its own. An unmapped window owns
 * the XdndSelection and exchanges client messages with the target: enter, position, the target's
 * status, then the drop. The target fetches the file's URI as a selection conversion before it
 * reports that it has finished. Both waits run through Await, which hands each incoming event to a
 * callback that decides whether the wait is over.
 */
#include "tests/e2e/x_file_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr long kXdndVersion = 5;

// A file URI as file managers write them: every byte but the unreserved ones
// percent-encoded, so that any name travels.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, so that a byte from 0x80 up prints as two hex digits and isn't sign-extended. A
  // blank followed by "ä" in UTF-8 becomes "%20%C3%A4".
  for (unsigned char byte : path) {
    bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                 byte == '/' || byte == '-' || byte == '_' || byte == '.' || byte == '~';
    if (plain) {
      uri += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      uri += escaped;
    }
  }
  // Lines of a text/uri-list end in CR LF, the last one too.
  return uri + "\r\n";
}

class DragSource {
 public:
  explicit DragSource(Display* display)
      : display_(display),
        source_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
        selection_(Atom("XdndSelection")),
        uri_list_(Atom("text/uri-list")) {}
  ~DragSource() { XDestroyWindow(display_, source_); }

  bool Drop(Window target, const std::string& uri, int x, int y) {
    // Ownership comes before the first message, because the target's request for the data goes to
    // whoever owns the selection.
    XSetSelectionOwner(display_, selection_, source_, CurrentTime);
    int root_x = 0, root_y = 0;
    Window child;
    // x and y count from the target's corner, but XdndPosition carries root coordinates.
    XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    // The version sits in the top byte, 5 << 24 being 0x05000000. The clear lowest bit says that
    // the types offered are all in this message, here just the URI list.
    Send(target, "XdndEnter", kXdndVersion << 24, static_cast<long>(uri_list_), 0, 0);
    // Both coordinates share one value, x in the upper half: root point 300, 200 is sent as
    // 0x012C00C8.
    Send(target, "XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
         static_cast<long>(Atom("XdndActionCopy")));
    bool accepted = false;
    if (!Await([&](const XEvent& event) {
          if (!IsMessage(event, "XdndStatus")) return false;
          accepted = (event.xclient.data.l[1] & 1) != 0;
          return true;
        }) ||
        !accepted) {
      // No answer or a refusal: the leave message ends the drag, so that the target doesn't go on
      // waiting for a drop.
      Send(target, "XdndLeave", 0, 0, 0, 0);
      return false;
    }
    Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    // The target asks for the data, then says it is done with it.
    return Await([&](const XEvent& event) {
      if (event.type == SelectionRequest) Answer(event.xselectionrequest, uri);
      return IsMessage(event, "XdndFinished");
    });
  }

 private:
  ::Atom Atom(const char* name) { return XInternAtom(display_, name, False); }

  bool IsMessage(const XEvent& event, const char* name) {
    return event.type == ClientMessage && event.xclient.message_type == Atom(name);
  }

  void Send(Window target, const char* message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = Atom(message);
    event.xclient.format = 32;
    // The first value names the source window, which is where the target sends its status and
    // finished messages.
    event.xclient.data.l[0] = static_cast<long>(source_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, target, False, NoEventMask, &event);
    XFlush(display_);
  }

  void Answer(const XSelectionRequestEvent& request, const std::string& uri) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the conversion was refused. It stays so for a target type
    // other than the URI list; otherwise the data is stored on the requestor's window first and
    // the reply then names the property.
    reply.xselection.property = None;
    if (request.target == uri_list_) {
      XChangeProperty(display_, request.requestor, request.property, uri_list_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
      reply.xselection.property = request.property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  // Events for the source until `done` takes one, or five seconds pass.
  bool Await(const std::function<bool(const XEvent&)>& done) {
    // The limit holds for one wait, so a drop with its two waits can take about ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // An event that the callback doesn't take is discarded, not kept for a later wait.
        if (done(event)) return true;
      }
      struct timespec pause {
        0, 5'000'000
      };
      nanosleep(&pause, nullptr);
    }
    return false;
  }

  // Declared first because members are initialised in this order, and the window and both atoms
  // are made through it.
  Display* display_;
  Window source_;
  ::Atom selection_;
  ::Atom uri_list_;
};

}  // namespace

bool DropFile(const std::string& display_name, unsigned long window, const std::string& path, int x, int y) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  // The temporary DragSource dies at the end of this statement, while the connection its
  // destructor needs is still open.
  bool dropped = DragSource(display).Drop(window, FileUri(path), x, y);
  XCloseDisplay(display);
  return dropped;
}
