/*
 * Runs a private Xvfb as a child process and drives it through shell commands. The constructor
 * looks for the tools, forks the server and reads its display number from a pipe; later commands
 * get that number as a DISPLAY prefix, so the test's own environment stays unchanged. server_ is
 * zero unless a server was started and named its display, and the destructor goes by it.
 */
#include "x_display.h"

#include "x_close_request.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

bool OnPath(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

XDisplay::XDisplay() {
  for (const char* tool : {"Xvfb", "setxkbmap", "xdotool", "import"}) {
    if (!OnPath(tool)) {
      ADD_FAILURE() << tool << " is missing: install xvfb, x11-xkb-utils, xdotool and imagemagick";
      return;
    }
  }
  int ready[2];
  if (pipe(ready) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    close(ready[0]);
    std::string fd = std::to_string(ready[1]);
    // -noreset keeps the keyboard layout when its last client disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached when execlp fails. _exit skips the exit handlers and buffered output that the child
    // copied from the test process.
    _exit(127);
  }
  // With the parent's copy of the write end open, the read below would never see end of file, and
  // a server that died early would hang the test.
  close(ready[1]);
  std::string number;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  // End of file came before any digit. The child is reaped here and server_ set back to zero, so
  // that the destructor doesn't signal the same pid again.
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = 0;
    return;
  }
  name_ = ":" + number;
  if (std::system(("DISPLAY=" + name_ + " setxkbmap de").c_str()) != 0) ADD_FAILURE() << "setxkbmap de failed";
}

XDisplay::~XDisplay() {
  if (server_ == 0) return;
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
}

// Gives the last line the command printed, without trailing newlines and blanks:
// "4194305\n6291457\n" becomes "6291457". The exit status is not looked at, so a failed command
// shows as an empty string.
std::string XDisplay::Capture(const std::string& command) const {
  std::string full = "DISPLAY=" + name_ + " " + command + " 2>/dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  std::array<char, 256> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  // Several matches: the newest window comes last.
  size_t last_line = out.rfind('\n');
  return last_line == std::string::npos ? out : out.substr(last_line + 1);
}

std::string XDisplay::WaitForWindow(const std::string& title, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    // xdotool takes the name as a regular expression that may match anywhere in a title; ^ and $
    // hold it to the whole title. The search runs at least once, even with a timeout of zero.
    std::string id = Capture("xdotool search --onlyvisible --name '^" + title + "$'");
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return "";
}

bool XDisplay::WindowExists(const std::string& title) const {
  return !Capture("xdotool search --onlyvisible --name '^" + title + "$'").empty();
}

bool XDisplay::Xdotool(const std::string& args) const {
  return std::system(("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

bool XDisplay::Focus(const std::string& window) const { return Xdotool("windowfocus --sync " + window); }

bool XDisplay::RequestClose(const std::string& window) const {
  // `window` is the decimal id as WaitForWindow returns it; std::stoul throws on an empty string.
  return SendCloseRequest(name_, std::stoul(window));
}

bool XDisplay::Screenshot(const std::string& window, const std::string& png_path) const {
  return std::system(("DISPLAY=" + name_ + " import -window " + window + " " + png_path + " >/dev/null 2>&1").c_str()) == 0;
}
