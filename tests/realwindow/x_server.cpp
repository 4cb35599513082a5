#include "tests/realwindow/x_server.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

std::vector<std::string> XServer::MissingTools() {
  std::vector<std::string> missing;
  for (const char* tool : {"Xvfb", "setxkbmap", "xdotool", "import"})
    if (!OnPath(tool)) missing.push_back(tool);
  return missing;
}

XServer::XServer(const std::vector<std::string>& options) {
  // -displayfd: Xvfb picks a free display and writes its number to the fd
  // once it accepts clients, so there is neither a guess nor a race.
  // -noreset: without it Xvfb forgets the keyboard layout when setxkbmap,
  // its only client, disconnects.
  int ready[2];
  if (pipe(ready) != 0) {
    error_ = "no pipe for Xvfb";
    return;
  }
  std::string fd = std::to_string(ready[1]);
  std::vector<std::string> argv{"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                "1024x768x24", "-nolisten",  "tcp", "-noreset"};
  argv.insert(argv.end(), options.begin(), options.end());
  server_ = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{});
  close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 10000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start: " + server_->ErrorOutput();
    server_.reset();
    return;
  }
  display_ = ":" + number;
  if (!Run({"setxkbmap", "de"})) {
    error_ = "setxkbmap de failed on " + display_;
    display_.clear();
  }
}

std::map<std::string, std::string> XServer::Environment() const {
  return {{"DISPLAY", display_}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"XAUTHORITY", ""}};
}

std::optional<std::string> XServer::Run(const std::vector<std::string>& argv, int timeout_ms) const {
  return RunToEnd(argv, Environment(), timeout_ms);
}

std::optional<std::string> XServer::FindWindow(const std::string& title, int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // xdotool's own --sync polls only twice a second.
  for (;;) {
    std::optional<std::string> found = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (found && !found->empty()) return found->substr(0, found->find('\n'));
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}
