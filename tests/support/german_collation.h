#pragma once
// The German sort order (de_DE.UTF-8) for the tests of sorted names. The
// build compiles the locale beside the tests, so that no machine needs to
// have it generated.
namespace testsupport {

// Puts the process's LC_COLLATE into German for its lifetime, and back into
// "C" after; ok() false when the locale could not be loaded.
class GermanCollation {
 public:
  GermanCollation();
  ~GermanCollation();
  GermanCollation(const GermanCollation&) = delete;
  GermanCollation& operator=(const GermanCollation&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace testsupport
