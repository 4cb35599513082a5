/*
 * Starts a headless sway in a fresh temporary directory and runs tools against it. The constructor
 * writes the config, launches the server and polls that directory until two sockets appear; their
 * names then feed the environments handed to the program and to the tools. The X display name is
 * looked up on first use, by having sway itself run a shell command that writes it to a file. The
 * destructor drops the server, then the directory.
 */
#include "tests/e2e/sway_server.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/program_run.h"

namespace fs = std::filesystem;

std::vector<std::string> SwayServer::MissingTools() {
  std::vector<std::string> missing;
  for (const char* tool : {"sway", "swaymsg", "wtype", "grim", "setpriv", "Xwayland", "xdotool"})
    if (!OnPath(tool)) missing.push_back(tool);
  return missing;
}

SwayServer::SwayServer(double output_scale, bool with_x) {
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/velmar-sway-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "no runtime directory";
    return;
  }
  runtime_dir_ = pattern;
  const std::string config = runtime_dir_ + "/config";
  // A scale of 1.5 without X gives "xwayland disable" and "output HEADLESS-1 resolution 2048x1536
  // scale 1.5". The temporary stream closes at the end of the statement, so the file is complete
  // before sway reads it.
  std::ofstream(config) << "xwayland " << (with_x ? "enable" : "disable")
                        << "\noutput HEADLESS-1 resolution 2048x1536 scale " << output_scale << "\n";
  std::vector<std::string> argv{"sway", "--config", config};
  if (geteuid() == 0) {
    const std::string id = std::to_string(ProgramRun::kUnprivilegedId);
    // mkdtemp makes the directory with mode 0700, so without this the unprivileged sway could not
    // create its sockets there.
    if (chown(runtime_dir_.c_str(), ProgramRun::kUnprivilegedId, ProgramRun::kUnprivilegedId) != 0) {
      error_ = "cannot hand the runtime directory to the ordinary user";
      return;
    }
    // Goes in front, so that setpriv drops the ids and root's supplementary groups and then
    // executes sway with the rest of the list.
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
  }
  // The empty values keep sway from taking the display or command socket of a surrounding session
  // for its own.
  server_ = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime_dir_},
                                                                                    {"HOME", runtime_dir_},
                                                                                    {"WLR_BACKENDS", "headless"},
                                                                                    {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                                                    {"WLR_RENDERER", "pixman"},
                                                                                    {"DISPLAY", ""},
                                                                                    {"WAYLAND_DISPLAY", ""},
                                                                                    {"SWAYSOCK", ""}});
  // Ready once both its display and its command socket are there.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(runtime_dir_)) {
      std::string name = entry.path().filename();
      // Skips the lock file beside the display socket, whose name has the same prefix.
      if (!entry.is_socket()) continue;
      if (name.starts_with("wayland-")) socket_ = name;
      if (name.starts_with("sway-ipc.")) ipc_socket_ = entry.path();
    }
    if (!socket_.empty() && !ipc_socket_.empty()) break;
    // Forgets a display found without its command socket, so that after a timeout ok() is false
    // even if one of the two was there.
    socket_.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (socket_.empty()) error_ = "sway did not start: " + server_->ErrorOutput();
  if (with_x && !socket_.empty() && XDisplay().empty()) error_ = "sway started no X server";
}

SwayServer::~SwayServer() {
  server_.reset();
  if (!runtime_dir_.empty()) fs::remove_all(runtime_dir_);
}

std::map<std::string, std::string> SwayServer::ProgramEnvironment() const {
  return {
      {"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_dir_}, {"SDL_VIDEODRIVER", "wayland"}, {"DISPLAY", ""}};
}

std::optional<std::string> SwayServer::Run(const std::vector<std::string>& argv, int timeout_ms) const {
  return RunToEnd(
      argv,
      {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_dir_}, {"SWAYSOCK", ipc_socket_}, {"DISPLAY", ""}},
      timeout_ms);
}

std::string SwayServer::XDisplay() const {
  // Only a non-empty name is kept; an empty one is asked for again on the next call.
  if (!x_display_.empty()) return x_display_;
  // What sway puts in the environment of what it starts.
  const fs::path told = fs::path(runtime_dir_) / "x-display";
  // The rename makes the file appear under its final name only once fully written, so the wait
  // below cannot read half a name.
  if (!Run({"swaymsg", "exec",
            "printf %s \"$DISPLAY\" > " + told.string() + ".part && mv " + told.string() + ".part " + told.string()}))
    return "";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!fs::exists(told) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream(told) >> x_display_;
  return x_display_;
}

std::optional<std::string> SwayServer::RunOnX(const std::vector<std::string>& argv, int timeout_ms) const {
  std::vector<std::string> as_user = argv;
  if (geteuid() == 0) {
    const std::string id = std::to_string(ProgramRun::kUnprivilegedId);
    as_user.insert(as_user.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
  }
  return RunToEnd(as_user, {{"DISPLAY", XDisplay()}, {"XAUTHORITY", ""}, {"HOME", runtime_dir_}}, timeout_ms);
}
