#pragma once
// A private X server for one test: Xvfb on a display it picks itself, with
// the German keyboard layout, and the X tools run against it.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/realwindow/child_process.h"

class XServer {
 public:
  // The tools the tests need, which CI installs; the names of those missing.
  static std::vector<std::string> MissingTools();

  // `options` are more of Xvfb's own ("-dpi", "192"). Check ok() and error().
  explicit XServer(const std::vector<std::string>& options = {});
  bool ok() const { return !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }
  // An environment that puts a program on this display and nowhere else.
  std::map<std::string, std::string> Environment() const;

  // Runs an X tool ("xdotool", "import", ...) on this display; its output, or
  // empty when it failed.
  std::optional<std::string> Run(const std::vector<std::string>& argv, int timeout_ms = 10000) const;
  // The window whose whole title matches the pattern `title`: looked for at
  // once, and again until `timeout_ms` has passed.
  std::optional<std::string> FindWindow(const std::string& title, int timeout_ms) const;

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
  std::string error_;
};
