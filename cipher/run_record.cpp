#include "cipher/run_record.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/kernel/file_calls.h"

namespace {

constexpr char kHeader[] = "velmar run 1\n";
constexpr char kSuffix[] = ".run";
constexpr size_t kLargestRecord = 3 * kMaxPath * 3 + 512;  // two names, each byte escaped at worst

std::string RecordName(const FileStamp& file) {
  return RunRecordDirectory() + "/" + std::to_string(file.device) + "-" + std::to_string(file.inode) + kSuffix;
}

// Names are bytes: control bytes, the percent sign and DEL are written as
// %XX, so that a name with a line break in it keeps to its line.
std::string Escaped(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char byte : name) {
    if (byte < 0x20 || byte == '%' || byte == 0x7F) {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string name;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      name += text[at];
      continue;
    }
    if (at + 2 >= text.size()) return std::nullopt;
    const std::string hex(text.substr(at + 1, 2));
    char* end = nullptr;
    const long byte = std::strtol(hex.c_str(), &end, 16);
    if (hex.size() != 2 || end != hex.c_str() + 2) return std::nullopt;
    name += static_cast<char>(byte);
    at += 2;
  }
  return name;
}

std::optional<int64_t> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string digits(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  if (errno != 0 || end != digits.c_str() + digits.size()) return std::nullopt;
  return value;
}

std::string Text(const RunRecord& record) {
  std::string text = kHeader;
  text += "file=" + Escaped(record.file) + "\n";
  text += "device=" + std::to_string(record.stamp.device) + "\n";
  text += "inode=" + std::to_string(record.stamp.inode) + "\n";
  text += "size=" + std::to_string(record.stamp.size) + "\n";
  text += "modified=" + std::to_string(record.stamp.modified_ns) + "\n";
  text += "intermediate=" + Escaped(record.intermediate) + "\n";
  text += "intermediate-size=" + std::to_string(record.intermediate_size) + "\n";
  text += std::string("progress=") + (record.progress == RunProgress::Copying ? "copying" : "rewriting") + "\n";
  return text;
}

std::optional<RunRecord> Parse(std::string_view text) {
  if (text.substr(0, sizeof kHeader - 1) != kHeader) return std::nullopt;
  text.remove_prefix(sizeof kHeader - 1);
  RunRecord record;
  int seen = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    std::optional<int64_t> number = Number(value);
    if (key == "file" || key == "intermediate") {
      std::optional<std::string> name = Unescaped(value);
      if (!name || name->empty() || (*name)[0] != '/') return std::nullopt;
      (key == "file" ? record.file : record.intermediate) = *name;
    } else if (key == "progress") {
      if (value != "copying" && value != "rewriting") return std::nullopt;
      record.progress = value == "copying" ? RunProgress::Copying : RunProgress::Rewriting;
    } else if (!number || *number < 0) {
      return std::nullopt;
    } else if (key == "device") {
      record.stamp.device = static_cast<uint64_t>(*number);
    } else if (key == "inode") {
      record.stamp.inode = static_cast<uint64_t>(*number);
    } else if (key == "size") {
      record.stamp.size = *number;
    } else if (key == "modified") {
      record.stamp.modified_ns = *number;
    } else if (key == "intermediate-size") {
      record.intermediate_size = *number;
    } else {
      return std::nullopt;
    }
    ++seen;
  }
  if (seen != 8) return std::nullopt;
  return record;
}

std::optional<RunRecord> ReadRecord(const std::string& name) {
  const HFILE file = _lopen(name.c_str(), OF_READ);
  if (file == HFILE_ERROR) return std::nullopt;
  std::string text(kLargestRecord + 1, '\0');
  const unsigned int got = _lread(file, text.data(), static_cast<unsigned int>(text.size()));
  _lclose(file);
  if (got == kFileCountError || got > kLargestRecord) return std::nullopt;
  text.resize(got);
  return Parse(text);
}

}  // namespace

std::string RunRecordDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/velmar";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* user = getpwuid(geteuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return "";
  return std::string(home) + "/.local/state/velmar";
}

bool WriteRunRecord(const RunRecord& record) {
  const std::string directory = RunRecordDirectory();
  if (directory.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!MakeDirectory(directory.c_str())) return false;
  const std::string name = RecordName(record.stamp);
  const std::string fresh = name + ".new";
  if (NameExists(fresh.c_str())) RemoveFile(fresh.c_str());  // left by a run that died while writing its record
  const HFILE file = _lcreat(fresh.c_str(), kCreateNormal);
  if (file == HFILE_ERROR) return false;
  const std::string text = Text(record);
  const bool durable = record.progress == RunProgress::Rewriting;
  bool written = _lwrite(file, text.data(), static_cast<unsigned int>(text.size())) == text.size() &&
                 (!durable || SyncContents(file) == 0);
  int error = errno;
  if (_lclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && RenameFile(fresh.c_str(), name.c_str()) && (!durable || SyncDirectoryOf(name.c_str()))) return true;
  if (written) error = errno;
  RemoveFile(fresh.c_str());
  errno = error;
  return false;
}

bool RemoveRunRecord(const FileStamp& file) {
  const std::string name = RecordName(file);
  if (!RemoveFile(name.c_str()) && errno != ENOENT) return false;
  return SyncDirectoryOf(name.c_str()) || errno == ENOENT;
}

std::optional<RunRecord> RunRecordOf(const FileStamp& file) {
  if (RunRecordDirectory().empty()) return std::nullopt;
  std::optional<RunRecord> record = ReadRecord(RecordName(file));
  if (record && !record->stamp.SameFile(file)) return std::nullopt;
  return record;
}

std::vector<RunRecord> RecordedRuns() {
  std::vector<RunRecord> records;
  const std::string directory = RunRecordDirectory();
  if (directory.empty()) return records;
  const std::optional<std::vector<std::string>> names = NamesIn(directory.c_str());
  if (!names) return records;
  for (const std::string& name : *names) {
    if (name.size() <= sizeof kSuffix - 1 ||
        name.compare(name.size() - (sizeof kSuffix - 1), std::string::npos, kSuffix) != 0)
      continue;
    if (std::optional<RunRecord> record = ReadRecord(directory + "/" + name)) records.push_back(*record);
  }
  return records;
}
