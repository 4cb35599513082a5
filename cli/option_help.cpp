#include "cli/option_help.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/kernel/text_units.h"

void PrintHelp(const char* text, std::initializer_list<OptionHelp> options, const char* epilogue) {
  std::printf("%s\n", text);
  // Counted in characters, so that an umlaut does not move the column.
  size_t width = 0;
  for (const OptionHelp& o : options) width = std::max(width, text::CharacterCount(o.option));
  for (const OptionHelp& o : options) {
    const std::string padding(width - text::CharacterCount(o.option), ' ');
    std::printf("  %s%s  %s\n", o.option, padding.c_str(), o.text);
  }
  if (epilogue != nullptr) std::printf("\n%s", epilogue);
}
