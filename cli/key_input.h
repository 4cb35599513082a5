#pragma once
// Where velmar-cli takes the key from: the terminal, without echo, or the
// first line of a file or of an open file descriptor. Never the command line
// or the environment, where other users and logs could read it.
#include <cstdint>
#include <string>

struct KeySource {
  enum class From : uint8_t { None, Terminal, File, Descriptor };
  From from = From::None;
  std::string file;     // for File
  int descriptor = -1;  // for Descriptor
};

// The long options that name a key source, for the commands' option tables.
inline constexpr int kKeyFileOption = 0x100;
inline constexpr int kKeyFdOption = 0x101;

// Takes --key-file or --key-fd with its value into `source`; false with the
// reason in `error` when the value is no descriptor number or a source was
// named already.
bool TakeKeyOption(int code, const char* value, KeySource& source, std::string& error);

// The key as code page 1252 bytes, for as long as a command needs it; wiped
// when it goes. The transform wipes KeyBuffer after every run, so the key is
// put there again before each file.
class HeldKey {
 public:
  HeldKey() = default;
  ~HeldKey();
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

  // Puts the key into KeyBuffer.
  void Load() const;
  // Takes the key that is in KeyBuffer.
  void TakeFromKeyBuffer();

 private:
  unsigned char bytes_[20] = {};
};

// Reads the key from `source` and converts it from UTF-8 as the program does.
// A file or a descriptor gives its first line, of at most 4 KiB; one that
// holds a NUL byte there, is no UTF-8 (UTF-16, for instance) or gives an
// empty line is refused. At the terminal the key is asked twice when
// `confirm` and must be the same both times. False after a German message on
// standard error. When the input ends at a prompt (Ctrl+D), the user has
// given up: the program ends at once with kExitUsage (command.h), before
// anything was transformed.
bool ReadKey(const KeySource& source, bool confirm, HeldKey& key);
