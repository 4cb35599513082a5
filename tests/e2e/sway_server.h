#pragma once
// A private Wayland desktop for one test: sway on its headless back end,
// with no input devices but the virtual keyboard that wtype brings. When the
// tests run as root, sway runs as the ordinary user the program runs as, in
// a runtime directory of that user's, as a login session would have it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/realwindow/child_process.h"

class SwayServer {
 public:
  static std::vector<std::string> MissingTools();

  // `output_scale`: the headless output's scale; `with_x`: with its X
  // server (Xwayland), as a desktop session has it. Check ok() and error().
  explicit SwayServer(double output_scale = 1, bool with_x = false);
  ~SwayServer();
  bool ok() const { return !socket_.empty(); }
  const std::string& error() const { return error_; }
  // What puts the program on this desktop through SDL's Wayland driver.
  std::map<std::string, std::string> ProgramEnvironment() const;

  // Runs a tool ("swaymsg", "wtype", "grim") on this desktop; its output, or
  // empty when it failed.
  std::optional<std::string> Run(const std::vector<std::string>& argv, int timeout_ms = 10000) const;

  // With `with_x`: the X server's display name, as sway hands it to the
  // programs it starts; empty when there is none.
  std::string XDisplay() const;
  // Runs an X tool ("xdotool") on that display as the desktop's own user,
  // whom alone its X server lets in.
  std::optional<std::string> RunOnX(const std::vector<std::string>& argv, int timeout_ms = 10000) const;

 private:
  std::string runtime_dir_;
  std::string socket_;  // the display's name in the runtime directory
  std::string ipc_socket_;
  std::unique_ptr<ChildProcess> server_;
  std::string error_;
  mutable std::string x_display_;
};
