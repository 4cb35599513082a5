#pragma once
// Whether a file looks enciphered with the key in KeyBuffer: the file's first
// 64 KiB as they are and as the transform would make them, each looked at
// first by its bytes (text) and then with libmagic (file_type.h). Neither the
// file nor the key is changed.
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
  // The German name of the plain form's kind (FileType::german_name): the
  // file as it is when Plain, after the transform when EncipheredWithKey,
  // the file as it is when CannotTell though both forms are known; empty
  // otherwise, and for a kind without a German name.
  std::string plain_name;
  int error = 0;  // errno when the file could not be read
};

// What the caller asks. Everything: the verdict and the plain form's kind.
// WhetherEnciphered: only whether the file looks enciphered with the key, and
// then its kind, which is all that crypt acts on and shows; a file of a known
// type as it is then comes out CannotTell, unnamed, without a look at its
// transform. Verdict: the verdict, and the kind of a file that looks plain
// as it is (which decrypt's line of a skipped file names), but the kind of a
// transform that looks plain only where libmagic named it on the way: a
// decrypt that says nothing of the files it does needs no name of theirs.
// Text is told from its bytes, but naming it takes libmagic's text tests,
// which cost more than the rest of the check.
enum class Asked : uint8_t { Everything, WhetherEnciphered, Verdict };

// How much of the start of a file is judged.
inline constexpr size_t kJudgedPrefix = 64 * 1024;

// Judges the file at `path` (a name as bytes) with the key in KeyBuffer, 1 to
// 19 characters. KeyBuffer and the generator keep their state; whatever was
// derived from the key or read from the file is wiped before it returns.
Plausibility CheckPlausibility(const char* path, Asked asked = Asked::Everything);
// The same for the first `size` bytes of a file or a stream (at most
// kJudgedPrefix count), which are left as they are.
Plausibility PlausibilityOfBytes(const uint8_t* bytes, size_t size, Asked asked = Asked::Everything);

struct FileLook {
  bool readable = false;    // false: the file could not be read (error says why) or libmagic could not load
  bool known = false;       // a known type (see FileType)
  std::string german_name;  // its kind in a German word, or empty (FileType::german_name)
  int error = 0;
};

// Without a key: only what the file looks like as it is.
FileLook LookAtFile(const char* path);
