/*
 * Keeps the list of window classes that the program has declared to be progress bars, and looks
 * them up by name.
 */
#include "platform/accessibility/program_classes.h"

#include <strings.h>

#include <string>
#include <vector>

namespace accessibility {
namespace {

struct Described {
  std::string name;
  ProgressBarClass progress;
};

std::vector<Described>& Classes() {
  // Built at the first call, so a class can be registered even during static initialisation.
  static std::vector<Described> classes;
  return classes;
}

}  // namespace

void DescribeProgressBarClass(LPCSTR class_name, UINT get_share, int whole) {
  // The first description of a class stays; a repeated one is ignored.
  if (class_name == nullptr || FindProgressBarClass(class_name) != nullptr) return;
  Classes().push_back({class_name, {get_share, whole}});
}

// Class names are matched as the window manager matches them, case ignored.
const ProgressBarClass* FindProgressBarClass(std::string_view class_name) {
  // The result points into the vector, so it holds only until another class is added.
  for (const Described& described : Classes())
    if (described.name.size() == class_name.size() &&
        strncasecmp(described.name.c_str(), class_name.data(), class_name.size()) == 0)
      return &described.progress;
  return nullptr;
}

}  // namespace accessibility
