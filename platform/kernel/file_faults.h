#pragma once
// A seam for tests: makes the system calls behind the file calls fail (or
// transfer fewer bytes) as a broken disk would, and lets a test watch the
// calls in their order. Nothing is armed unless a test arms it; the file calls
// then cost one test of a flag per system call.
#include <cerrno>
#include <functional>
#include <string>

namespace kernel_files::faults {

// The system calls that can be made to fail. SyncFileSystem names the
// directory whose file system it syncs as a whole (file_system_sync.h).
enum class Call : unsigned char { Open, Create, Read, Write, Sync, Close, Remove, Rename, SyncFileSystem };

struct Fault {
  Call call = Call::Write;
  // The last component of the file's name ("temp.dat"); empty for any file.
  std::string file;
  // How many matching calls succeed before the fault strikes.
  int passes = 0;
  // The errno of the failing call. 0 does not fail the call but makes a read
  // or write transfer only half of what was asked (at least one byte).
  int error = EIO;
  // Whether every later matching call fails too (a full disk) or only one.
  bool lasting = true;
};

// Arms a fault; several may be armed at once.
void Inject(const Fault& fault);
// Disarms every fault and the observer.
void Clear();
// How many calls the armed faults have struck so far.
int Strikes();

// Called before each system call of the kinds above, with the file's name as
// the call was given it, so that a test can check their order.
using Observer = std::function<void(Call call, const std::string& name)>;
void Observe(Observer observer);

}  // namespace kernel_files::faults
