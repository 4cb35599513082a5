#pragma once
// Inside the file calls: every system call that the fault seam (file_faults.h)
// can fail or watch goes through one of these, which consult the seam first.
// Each keeps the system call's own contract: -1 with errno on failure.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kernel/file_faults.h"

namespace kernel_files::seam {

int Open(faults::Call call, const std::string& name, int flags, mode_t mode);  // retried on EINTR
ssize_t Pread(int fd, const std::string& name, void* data, size_t count, int64_t offset);
ssize_t Pwrite(int fd, const std::string& name, const void* data, size_t count, int64_t offset);
int Fsync(int fd, const std::string& name);
// syncfs of the file system that holds the directory `name`, open as `fd`.
int Syncfs(int fd, const std::string& name);
// The descriptor is released whatever close says; it is never retried.
int Close(int fd, const std::string& name);
int Unlink(const std::string& name);
int Rename(const std::string& from, const std::string& to);  // the seam sees `from`

}  // namespace kernel_files::seam
