#pragma once
// An X client that hears the display's bell: it asks the server for XKB's
// bell notifications, as a desktop's sound or visual bell does.
#include <memory>
#include <string>

class BellWatcher {
 public:
  explicit BellWatcher(const std::string& display_name);  // check ok()
  ~BellWatcher();
  BellWatcher(const BellWatcher&) = delete;
  BellWatcher& operator=(const BellWatcher&) = delete;

  bool ok() const { return display_ != nullptr; }
  // How many bells rang before `timeout_ms` passed, waiting for the first
  // one only: 0 when none rang in that time.
  int Bells(int timeout_ms);
  // The window the last bell heard was rung for, as the program named it
  // (what a visual bell flashes); 0 for the display as a whole.
  unsigned long LastWindow() const { return last_window_; }

 private:
  struct _XDisplay* display_ = nullptr;
  int event_base_ = 0;
  unsigned long last_window_ = 0;
};
