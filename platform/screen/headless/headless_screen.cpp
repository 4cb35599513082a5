/*
 * Plays the part of a desktop in memory, so that window code can run and be tested without a
 * display. Windows live in windows_, and stack_ holds the same ids from back to front; the lookups
 * by position and title depend on the two agreeing. Pushed input waits in a queue, and
 * WaitForInput hands it out one event a call, choosing the target window only then from the
 * capture, the stacking or the focus. Steps given to WhenIdle run when that queue is empty, and
 * can push more. Presented frames are copied, for PixelAt and WritePng to read later.
 */
#include "platform/screen/headless/headless_screen.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace screen {
namespace {

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// An empty wait that a loop repeats this often in a row cannot be a test
// pausing between its steps.
constexpr int kStarvedWaitsBeforeLimit = 1000;
// Both limits must be passed. Waits that do not really sleep can reach the count within
// milliseconds, and a few waits around a slow step can reach the time.
constexpr int kStarvationLimitMs = 5000;

}  // namespace

NativeId HeadlessScreen::CreateWindow(const WindowSpec& spec) {
  NativeId id = next_id_++;
  windows_[id].spec = spec;
  stack_.push_back(id);
  return id;
}

// The id has to leave stack_ too, because WindowAt and FindShownWindow look up each id they visit
// with at(), which throws for a missing one.
void HeadlessScreen::DestroyWindow(NativeId window) {
  windows_.erase(window);
  std::erase(stack_, window);
  if (focus_ == window) focus_ = 0;
  if (capture_ == window) capture_ = 0;
}

void HeadlessScreen::ShowWindow(NativeId window, bool shown) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.shown = shown;
  if (shown) Raise(window);
  // No other window inherits the focus: until the next Activate, input pushed without a window is
  // dropped on delivery, unless it is aimed at a screen point.
  if (!shown && focus_ == window) focus_ = 0;
}

// The last presented frame keeps its own size, so after a resize PixelAt still answers for the old
// frame until the next Present.
void HeadlessScreen::MoveWindow(NativeId window, int x, int y, int width, int height) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.spec.x = x;
  it->second.spec.y = y;
  it->second.spec.width = width;
  it->second.spec.height = height;
}

void HeadlessScreen::SetTitle(NativeId window, std::string_view title) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.spec.title = std::string(title);
}

void HeadlessScreen::Activate(NativeId window) {
  auto it = windows_.find(window);
  // A hidden window cannot take the focus, so ShowWindow has to come first.
  if (it == windows_.end() || !it->second.shown) return;
  focus_ = window;
  Raise(window);
}

// Only records the flag; Resolve and WindowAt pay no heed to it, so other windows still receive
// the input aimed at them.
void HeadlessScreen::MakeModal(NativeId window) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.modal = true;
}

void HeadlessScreen::Present(NativeId window, const Frame& frame) {
  auto it = windows_.find(window);
  if (it == windows_.end() || frame.pixels == nullptr) return;
  WindowState& state = it->second;
  // Whole rows are copied, padding included, so that the stored stride stays right and the caller
  // may reuse its pixels afterwards.
  state.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.stride) * frame.height);
  state.frame_width = frame.width;
  state.frame_height = frame.height;
  state.frame_stride = frame.stride;
  ++state.frames;
}

void HeadlessScreen::WorkArea(int* x, int* y, int* width, int* height) const {
  *x = work_x_;
  *y = work_y_;
  *width = work_width_;
  *height = work_height_;
}

void HeadlessScreen::SetWorkArea(int x, int y, int width, int height) {
  work_x_ = x;
  work_y_ = y;
  work_width_ = width;
  work_height_ = height;
}

// One event a wait, so that each is aimed after the one before was handled.
// A wait with a timeout is a loop with nothing else left to do, painting
// included: the moment for the next idle step.
bool HeadlessScreen::WaitForInput(int timeout_ms, std::vector<InputEvent>& out) {
  // A poll with timeout 0 never runs a step, and a positive wait runs at most one.
  if (input_.empty() && !idle_steps_.empty() && timeout_ms > 0) {
    std::function<void()> step = std::move(idle_steps_.front());
    // The step leaves the queue before it runs, so it may itself call WhenIdle. Input it pushes is
    // delivered by the loop below, in this same wait.
    idle_steps_.pop_front();
    starving_since_ms_ = -1;
    starved_waits_ = 0;
    step();
  }
  while (!input_.empty()) {
    Pending pending = std::move(input_.front());
    input_.pop_front();
    std::optional<InputEvent> event = Resolve(std::move(pending));
    // An event with no window to go to is dropped, and the next one is tried at once.
    if (!event) continue;
    starving_since_ms_ = -1;
    starved_waits_ = 0;
    out.push_back(std::move(*event));
    return true;
  }
  if (real_waits_ && timeout_ms > 0) {
    std::unique_lock<std::mutex> lock(wake_lock_);
    // A Wake that came before this wait has left woken_ set, so the wait ends immediately instead
    // of missing it.
    wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return woken_; });
    woken_ = false;
  } else if (timeout_ms > 0) {
    NoteStarvation();
  }
  return false;
}

// Only woken_ is guarded by the lock. The input and idle queues are not, so another thread may
// call this but must leave pushing to the thread that waits.
void HeadlessScreen::Wake() {
  std::lock_guard<std::mutex> lock(wake_lock_);
  woken_ = true;
  wake_.notify_one();
}

void HeadlessScreen::NoteStarvation() {
  int64_t now = NowMs();
  if (starving_since_ms_ < 0) starving_since_ms_ = now;
  // If the starving began at 0 ms, the 1000th wait at 5 ms passes, and the first wait at 5000 ms
  // or later aborts. A delivered event or an idle step starts both measures afresh.
  if (++starved_waits_ < kStarvedWaitsBeforeLimit || now - starving_since_ms_ < kStarvationLimitMs) return;
  std::fprintf(stderr,
               "HeadlessScreen: a loop has waited %d ms for input that no test step gives; "
               "push the input (or WhenIdle steps) that ends it\n",
               kStarvationLimitMs);
  std::abort();
}

std::optional<InputEvent> HeadlessScreen::Resolve(Pending pending) const {
  InputEvent& event = pending.event;
  if (pending.at_screen_point && capture_ != 0 && windows_.count(capture_) != 0) {
    // A captured pointer goes to its window wherever it is, as on a desktop.
    const WindowSpec& spec = windows_.at(capture_).spec;
    // The position may fall outside the window: with its left edge at 100, a pointer at 90 arrives
    // as x = -10.
    event.window = capture_;
    event.x -= spec.x;
    event.y -= spec.y;
  } else if (pending.at_screen_point) {
    int x = 0, y = 0;
    // WindowAt leaves x and y alone on a miss and returns 0, which drops the event below.
    event.window = WindowAt(event.x, event.y, &x, &y);
    event.x = x;
    event.y = y;
  } else if (event.window == 0) {
    event.window = focus_;
  }
  if (event.window == 0) return std::nullopt;
  return std::move(event);
}

void HeadlessScreen::Enqueue(InputEvent event, bool at_screen_point) {
  // The clock is simulated and advances 10 ms per event, so times rise evenly however fast the run
  // is. The second press of a double click comes 20 ms after the first.
  event.time_ms = clock_ms_ += 10;
  input_.push_back(Pending{std::move(event), at_screen_point});
}

void HeadlessScreen::Push(InputEvent event) { Enqueue(std::move(event), false); }

// With window 0 each half goes to the focus at its own delivery: if handling the press moves the
// focus, the release reaches the newly focused window.
void HeadlessScreen::PushKey(unsigned vk, Modifiers mods, NativeId window) {
  InputEvent down;
  down.kind = InputEvent::Kind::KeyDown;
  down.window = window;
  down.vk = vk;
  down.mods = mods;
  InputEvent up = down;
  up.kind = InputEvent::Kind::KeyUp;
  Push(std::move(down));
  Push(std::move(up));
}

void HeadlessScreen::PushText(std::string_view utf8, NativeId window) {
  InputEvent event;
  event.kind = InputEvent::Kind::Text;
  event.window = window;
  event.text = std::string(utf8);
  Push(std::move(event));
}

// Sets button 1; the pushes for other buttons, wheels and double clicks correct the event at the
// back of the queue right after this call.
void HeadlessScreen::PushMouseAt(InputEvent::Kind kind, int screen_x, int screen_y, Modifiers mods) {
  InputEvent event;
  event.kind = kind;
  event.x = screen_x;
  event.y = screen_y;
  event.mods = mods;
  event.button = 1;
  Enqueue(std::move(event), true);
}

void HeadlessScreen::PushClickAt(int screen_x, int screen_y, Modifiers mods) {
  PushMouseAt(InputEvent::Kind::MouseDown, screen_x, screen_y, mods);
  PushMouseAt(InputEvent::Kind::MouseUp, screen_x, screen_y, mods);
}

void HeadlessScreen::PushDoubleClickAt(int screen_x, int screen_y) {
  PushClickAt(screen_x, screen_y);
  PushMouseAt(InputEvent::Kind::MouseDown, screen_x, screen_y);
  // Only the second press and its release carry the count 2; the first click stays an ordinary
  // one.
  input_.back().event.clicks = 2;
  PushMouseAt(InputEvent::Kind::MouseUp, screen_x, screen_y);
  input_.back().event.clicks = 2;
}

void HeadlessScreen::PushMiddleClickAt(int screen_x, int screen_y) {
  PushMouseAt(InputEvent::Kind::MouseDown, screen_x, screen_y);
  input_.back().event.button = 2;
  PushMouseAt(InputEvent::Kind::MouseUp, screen_x, screen_y);
  input_.back().event.button = 2;
}

void HeadlessScreen::PushWheelAt(int screen_x, int screen_y, int steps) {
  PushMouseAt(InputEvent::Kind::MouseWheel, screen_x, screen_y);
  input_.back().event.button = 0;
  input_.back().event.wheel = steps;
}

void HeadlessScreen::PushCloseRequest(NativeId window) {
  InputEvent event;
  event.kind = InputEvent::Kind::CloseRequest;
  event.window = window;
  Push(std::move(event));
}

// Unlike the mouse pushes, x and y reach the window unchanged, so they are given relative to it
// and not to the screen.
void HeadlessScreen::PushFileDrop(std::string_view path, int x, int y, NativeId window) {
  InputEvent event;
  event.kind = InputEvent::Kind::FileDropped;
  event.window = window;
  event.text = std::string(path);
  event.x = x;
  event.y = y;
  Push(std::move(event));
}

void HeadlessScreen::WhenIdle(std::function<void()> step) { idle_steps_.push_back(std::move(step)); }

// The pointer leads into windows_ and must not be used after DestroyWindow of that window.
const HeadlessScreen::WindowState* HeadlessScreen::Window(NativeId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

NativeId HeadlessScreen::FindShownWindow(std::string_view title) const {
  // Searches from the front, so of several shown windows with one title the topmost is found.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const WindowState& state = windows_.at(*it);
    if (state.shown && state.spec.title == title) return *it;
  }
  return 0;
}

// Counts in pixels of the frame, four bytes each: with a stride of 40, x = 3 and y = 2 read at
// byte 92. The 0 for a point outside the frame cannot be told from a pixel that is 0.
uint32_t HeadlessScreen::PixelAt(NativeId window, int device_x, int device_y) const {
  const WindowState* state = Window(window);
  if (state == nullptr || device_x < 0 || device_y < 0 || device_x >= state->frame_width ||
      device_y >= state->frame_height)
    return 0;
  uint32_t pixel = 0;
  std::memcpy(&pixel, state->pixels.data() + static_cast<size_t>(device_y) * state->frame_stride + device_x * 4, 4);
  return pixel;
}

bool HeadlessScreen::WritePng(NativeId window, const std::string& path) const {
  const WindowState* state = Window(window);
  if (state == nullptr || state->pixels.empty()) return false;
  // Cairo takes a writable pointer, which this const method cannot give it from the state. The
  // copy must outlive the surface, which uses it in place.
  std::vector<uint8_t> copy = state->pixels;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_ARGB32, state->frame_width,
                                                                 state->frame_height, state->frame_stride);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

NativeId HeadlessScreen::WindowAt(int screen_x, int screen_y, int* x, int* y) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const WindowState& state = windows_.at(*it);
    const WindowSpec& spec = state.spec;
    // The right and bottom edges are outside: a window at x = 100 with width 50 takes 100 to 149,
    // so windows side by side never share a point.
    if (!state.shown || screen_x < spec.x || screen_y < spec.y || screen_x >= spec.x + spec.width ||
        screen_y >= spec.y + spec.height)
      continue;
    *x = screen_x - spec.x;
    *y = screen_y - spec.y;
    return *it;
  }
  return 0;
}

void HeadlessScreen::Raise(NativeId window) {
  auto it = std::find(stack_.begin(), stack_.end(), window);
  // Moves the window to the end and keeps the order of the rest: raising 2 in 1 2 3 4 gives 1 3 4
  // 2.
  if (it != stack_.end()) std::rotate(it, it + 1, stack_.end());
}

}  // namespace screen
