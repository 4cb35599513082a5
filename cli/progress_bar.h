#pragma once
// A bar on standard error that shows how far the transform of one file has
// got, for runs long enough to wait for, and only when standard error is a
// terminal: a script's log gets the lines per file and nothing else.
#include <string>

class ProgressBar {
 public:
  // `wanted`: false where the user asked for quiet.
  explicit ProgressBar(bool wanted = true);
  ~ProgressBar();  // clears the bar and stops listening
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Listens to the transform of the file shown as `name` until the next
  // call or the end; clears a bar still shown.
  void Follow(const std::string& name);
  // Shows how far a work of its own has got (0 to 1), for the name of the
  // last Follow, with the same timing as for a transform.
  void Show(double fraction);
  // Removes the bar from the terminal, so that a line can follow.
  void Clear();
};
