#pragma once
// What one call of crypt or decrypt asks for: the direction, where the
// transformed bytes go, and how much is said.
#include <cstdint>
#include <string>

#include "cli/file_report.h"

enum class Direction : uint8_t { Encipher, Decipher };

struct TransformRequest {
  Direction direction = Direction::Encipher;
  const char* command = "crypt";  // as the user called it, for hints
  bool force = false;             // transform what looks wrong, too
  bool recursive = false;         // -r: the files of the directories named
  bool to_stdout = false;         // --stdout, or "-": the transform of one file or stream to standard output
  std::string output_directory;   // -o: copies there; empty: in place
  Verbosity verbosity = Verbosity::Normal;
};
