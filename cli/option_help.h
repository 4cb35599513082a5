#pragma once
// A command's help: its usage and what it does, then one line per option,
// their words in one column.
#include <initializer_list>

struct OptionHelp {
  const char* option;  // "-o, --output-dir VERZEICHNIS"
  const char* text;    // German, one line
};

// Prints `text` (the usage and the description, each line ending in "\n"),
// an empty line and the options to standard output, and then `epilogue`
// (examples, say) after another empty line.
void PrintHelp(const char* text, std::initializer_list<OptionHelp> options, const char* epilogue = nullptr);
