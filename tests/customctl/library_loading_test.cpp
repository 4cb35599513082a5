/*
 * Checks how libraries beside the test program are found, refused, counted and freed. The probe
 * libraries run in this process and append a letter to an environment variable, "L" for LibMain
 * and "W" for WEP, so the order of their calls can be read as a string. The custom controls are
 * checked by the window classes they register.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/library.h"
#include "platform/window/window_manager.h"

namespace fs = std::filesystem;

namespace {

// LoadLibrary returns its error codes as handles, so results are compared as numbers.
uintptr_t Value(HINSTANCE handle) { return reinterpret_cast<uintptr_t>(handle); }

// Taken from the running executable, so it does not change with the current directory.
fs::path ProgramDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string ProbeCalls() {
  const char* calls = std::getenv("PROBE_LIBRARY_CALLS");
  return calls != nullptr ? calls : "";
}

class LibraryLoadingTest : public testing::Test {
 protected:
  // The record outlives the library that wrote it, so each test has to start without one.
  void SetUp() override { unsetenv("PROBE_LIBRARY_CALLS"); }
};

TEST_F(LibraryLoadingTest, NamesThatAreNotAFileBesideTheProgramAreNotFound) {
  const char* names[] = {
      nullptr,           "",  "NOSUCH.DLL",
      "bwcc.dll",    // the name is matched exactly
      "./BWCC.DLL",  // no paths, not even to the program's own directory
      "../bin/BWCC.DLL", ".",
  };
  for (const char* name : names) EXPECT_EQ(Value(LoadLibrary(name)), kLibraryFileNotFound) << (name ? name : "null");
  std::string absolute = (ProgramDirectory() / "BWCC.DLL").string();
  // The full path names a library that does exist, so it is the path that is refused.
  EXPECT_EQ(Value(LoadLibrary(absolute.c_str())), kLibraryFileNotFound);
}

TEST_F(LibraryLoadingTest, FileBesideTheProgramThatIsNoLibraryIsRefused) {
  // The process id keeps test processes that run at the same time from sharing the file.
  fs::path junk = ProgramDirectory() / ("JUNK" + std::to_string(getpid()) + ".DLL");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(junk) << "not a library";
  EXPECT_EQ(Value(LoadLibrary(junk.filename().c_str())), kLibraryInvalidFormat);
  fs::remove(junk);
}

TEST_F(LibraryLoadingTest, LibraryPlantedInTheCurrentDirectoryIsNotLoaded) {
  fs::path saved = fs::current_path();
  // A string of its own, because mkdtemp writes the final name over the X's.
  std::string planted_dir = (fs::temp_directory_path() / "planted-XXXXXX").string();
  ASSERT_NE(mkdtemp(planted_dir.data()), nullptr);
  // A copy of a working library: if it were loaded, it would leave an "L" in the record.
  fs::copy_file(ProgramDirectory() / "PROBE.DLL", fs::path(planted_dir) / "PLANTED.DLL");
  fs::current_path(planted_dir);

  EXPECT_EQ(Value(LoadLibrary("PLANTED.DLL")), kLibraryFileNotFound);
  EXPECT_EQ(ProbeCalls(), "") << "the planted library ran code";

  // Leaves the directory before deleting it.
  fs::current_path(saved);
  fs::remove_all(planted_dir);
}

TEST_F(LibraryLoadingTest, FirstLoadCallsLibMainAndLastFreeCallsWep) {
  HINSTANCE first = LoadLibrary("PROBE.DLL");
  ASSERT_GE(Value(first), kLibraryHandleMin);
  EXPECT_EQ(ProbeCalls(), "L");

  // Only raises the count: two loads need two frees before WEP runs.
  HINSTANCE second = LoadLibrary("PROBE.DLL");
  EXPECT_EQ(second, first);
  EXPECT_EQ(ProbeCalls(), "L");

  FreeLibrary(second);
  EXPECT_EQ(ProbeCalls(), "L");
  FreeLibrary(first);
  EXPECT_EQ(ProbeCalls(), "LW");

  FreeLibrary(first);  // stale: ignored
  EXPECT_EQ(ProbeCalls(), "LW");

  // Loaded afresh: LibMain runs again, under a handle the stale one cannot free.
  HINSTANCE again = LoadLibrary("PROBE.DLL");
  EXPECT_EQ(ProbeCalls(), "LWL");
  // A new handle value keeps the late free of `first` from unloading the new load.
  EXPECT_NE(again, first);
  FreeLibrary(first);
  EXPECT_EQ(ProbeCalls(), "LWL");
  FreeLibrary(again);
  EXPECT_EQ(ProbeCalls(), "LWLW");
}

TEST_F(LibraryLoadingTest, LibraryWhoseLibMainRefusesIsNotLoaded) {
  EXPECT_EQ(Value(LoadLibrary("REFUSE.DLL")), kLibraryRefused);
  // No "W" follows, since a library that refused to start gets no WEP.
  EXPECT_EQ(ProbeCalls(), "L");
  // Not held as loaded: the next load asks LibMain again.
  EXPECT_EQ(Value(LoadLibrary("REFUSE.DLL")), kLibraryRefused);
  EXPECT_EQ(ProbeCalls(), "LL");
}

TEST_F(LibraryLoadingTest, CustomControlsRegisterTheirClassesUntilFreed) {
  const char* classes[] = {"BorDlg", "BorBtn", "BorRadio", "BorShade"};
  WNDCLASS info;
  // Holds only if no earlier test in this process left the library loaded.
  for (const char* name : classes) EXPECT_FALSE(GetClassInfo(nullptr, name, &info)) << name;

  HINSTANCE controls = LoadLibrary("BWCC.DLL");
  ASSERT_GE(Value(controls), kLibraryHandleMin);
  for (const char* name : classes) {
    ASSERT_TRUE(GetClassInfo(nullptr, name, &info)) << name;
    // The class must belong to the library and not to the program that loaded it.
    EXPECT_EQ(info.hInstance, controls) << name;
  }

  FreeLibrary(controls);
  for (const char* name : classes) EXPECT_FALSE(GetClassInfo(nullptr, name, &info)) << name;
}

}  // namespace
