#pragma once
// Whether a file looks enciphered with the key in KeyBuffer: the file's first
// 64 KiB as they are and as the transform would make them, both looked at
// with libmagic. Neither the file nor the key is changed.
#include <cstddef>
#include <cstdint>
#include <string>

enum class Verdict : uint8_t {
  EncipheredWithKey,      // unrecognised now, a known type after the transform
  Plain,                  // a known type now, unrecognised after the transform
  UnrecognisedEitherWay,  // a wrong key, or a type libmagic does not know
  CannotTell,             // both forms known, a file too short or unreadable, no libmagic
};

struct Plausibility {
  Verdict verdict = Verdict::CannotTell;
  // libmagic's description of the plain form: the file as it is when Plain,
  // after the transform when EncipheredWithKey; the file as it is when
  // CannotTell though both forms are known; empty otherwise.
  std::string plain_type;
  std::string plain_name;  // the same kind in a German word, or empty (FileType::german_name)
  int error = 0;           // errno when the file could not be read
};

// How much of the start of a file is judged.
inline constexpr size_t kJudgedPrefix = 64 * 1024;

// Judges the file at `path` (a name as bytes) with the key in KeyBuffer, 1 to
// 19 characters. KeyBuffer and the generator keep their state; whatever was
// derived from the key or read from the file is wiped before it returns.
Plausibility CheckPlausibility(const char* path);
// The same for the first `size` bytes of a file or a stream (at most
// kJudgedPrefix count), which are left as they are.
Plausibility PlausibilityOfBytes(const uint8_t* bytes, size_t size);

struct FileLook {
  bool readable = false;  // false: the file could not be read (error says why) or libmagic could not load
  bool known = false;     // a known type (see FileType)
  std::string description;
  std::string german_name;  // the same kind in a German word, or empty (FileType::german_name)
  int error = 0;
};

// Without a key: only what the file looks like as it is.
FileLook LookAtFile(const char* path);
