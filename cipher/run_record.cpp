#include "cipher/run_record.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/kernel/file_calls.h"
#include "platform/kernel/file_locks.h"

namespace {

constexpr std::string_view kHeader = "velmar run 2\n";
constexpr std::string_view kOlderHeaders[] = {"velmar run 1\n"};
constexpr std::string_view kSuffix = ".run";
constexpr std::string_view kFreshSuffix = ".new";
// Far more than the runs of one batch could need; a bigger file is no record.
constexpr int64_t kLargestRecord = 1 << 20;
constexpr int kFieldsOfARun = 15;
// An update of a run, appended to its record: its progress and what comes with it.
constexpr std::string_view kUpdate = "update";
constexpr std::string_view kUpdateEnd = "end";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// A name no record has had: 64 random bits.
std::string NewRecordName(const std::string& directory) {
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != sizeof random) return "";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = directory + "/";
  for (const unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name + std::string(kSuffix);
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

std::string_view ProgressText(RunProgress progress) {
  switch (progress) {
    case RunProgress::Copying:
      return "copying";
    case RunProgress::Rewriting:
      return "rewriting";
    case RunProgress::Ended:
      return "ended";
  }
  return "";
}

bool IsChecksum(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() != 32) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string Text(const RunRecord& run) {
  std::string text;
  const auto line = [&text](std::string_view key, const std::string& value) {
    text.append(key).append("=").append(value).append("\n");
  };
  line("file", Escaped(run.file));
  line("device", std::to_string(run.identity.device));
  line("inode", std::to_string(run.identity.inode));
  line("born", std::to_string(run.identity.born_ns));
  line("size", std::to_string(run.identity.size));
  line("modified", std::to_string(run.identity.modified_ns));
  line("intermediate", Escaped(run.intermediate));
  line("intermediate-device", std::to_string(run.intermediate_identity.device));
  line("intermediate-inode", std::to_string(run.intermediate_identity.inode));
  line("intermediate-born", std::to_string(run.intermediate_identity.born_ns));
  line("intermediate-size", std::to_string(run.intermediate_size));
  line("key-length", std::to_string(run.key_length));
  line("result", run.result);
  line("progress", std::string(ProgressText(run.progress)));
  line("boot", run.boot);
  return text;
}

// One "key=value" line into the run; false when the line is not one of a run's.
bool TakeField(std::string_view key, std::string_view value, RunRecord& run) {
  if (key == "file" || key == "intermediate") {
    std::optional<std::string> name = Unescaped(value);
    if (!name || name->empty() || (*name)[0] != '/') return false;
    (key == "file" ? run.file : run.intermediate) = *name;
    return true;
  }
  if (key == "progress") {
    for (const RunProgress progress : {RunProgress::Copying, RunProgress::Rewriting, RunProgress::Ended}) {
      if (value != ProgressText(progress)) continue;
      run.progress = progress;
      return true;
    }
    return false;
  }
  if (key == "result") {
    run.result = std::string(value);
    return IsChecksum(value);
  }
  if (key == "boot") {
    run.boot = std::string(value);
    return value.size() <= 64 && value.find_first_not_of("0123456789abcdef-") == std::string_view::npos;
  }
  const std::optional<int64_t> number = Number(value);
  if (!number) return false;
  // Times may lie before 1970; nothing else may be negative.
  if (key == "born" || key == "modified" || key == "intermediate-born") {
    (key == "born"       ? run.identity.born_ns
     : key == "modified" ? run.identity.modified_ns
                         : run.intermediate_identity.born_ns) = *number;
    return true;
  }
  if (*number < 0) return false;
  const auto unsigned_number = static_cast<uint64_t>(*number);
  if (key == "device") {
    run.identity.device = unsigned_number;
  } else if (key == "inode") {
    run.identity.inode = unsigned_number;
  } else if (key == "size") {
    run.identity.size = *number;
  } else if (key == "intermediate-device") {
    run.intermediate_identity.device = unsigned_number;
  } else if (key == "intermediate-inode") {
    run.intermediate_identity.inode = unsigned_number;
  } else if (key == "intermediate-size") {
    run.intermediate_size = *number;
  } else if (key == "key-length") {
    if (*number < 1 || *number > 19) return false;
    run.key_length = static_cast<int>(*number);
  } else {
    return false;
  }
  return true;
}

// The lines of a text, each without its "\n"; nothing when the last one is
// cut short.
std::optional<std::vector<std::string_view>> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The runs of a record's lines, up to its first update; nothing when they are
// not whole runs of this form. Each run begins with its "file=" line and has
// every field once.
std::optional<std::vector<RunRecord>> ParseRuns(const std::vector<std::string_view>& lines, size_t& at) {
  std::vector<RunRecord> runs;
  std::vector<std::string> seen;
  const auto complete = [&] { return runs.empty() || static_cast<int>(seen.size()) == kFieldsOfARun; };
  for (; at < lines.size() && lines[at] != kUpdate; ++at) {
    const size_t equals = lines[at].find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string key(lines[at].substr(0, equals));
    if (key == "file") {
      if (!complete()) return std::nullopt;
      runs.emplace_back();
      seen.clear();
    }
    if (runs.empty()) return std::nullopt;
    for (const std::string& earlier : seen)
      if (earlier == key) return std::nullopt;
    if (!TakeField(key, lines[at].substr(equals + 1), runs.back())) return std::nullopt;
    seen.push_back(key);
  }
  if (runs.empty() || !complete()) return std::nullopt;
  return runs;
}

// Applies the updates that follow the runs, each to the run of its file. An
// update that is not whole (a crash while it was appended) and what follows it
// are left out: the record is what it was before.
void ApplyUpdates(const std::vector<std::string_view>& lines, size_t at, std::vector<RunRecord>& runs) {
  static constexpr std::string_view kUpdateFields[] = {"file=", "intermediate-size=", "result=", "progress="};
  constexpr size_t kUpdateLines = 1 + std::size(kUpdateFields) + 1;
  for (; at + kUpdateLines <= lines.size() && lines[at] == kUpdate; at += kUpdateLines) {
    if (lines[at + kUpdateLines - 1] != kUpdateEnd) return;
    RunRecord update;
    for (size_t k = 0; k < std::size(kUpdateFields); ++k) {
      const std::string_view line = lines[at + 1 + k];
      const std::string_view key = kUpdateFields[k].substr(0, kUpdateFields[k].size() - 1);
      if (!line.starts_with(kUpdateFields[k]) || !TakeField(key, line.substr(kUpdateFields[k].size()), update)) return;
    }
    for (RunRecord& run : runs) {
      if (run.file != update.file) continue;
      run.intermediate_size = update.intermediate_size;
      run.result = update.result;
      run.progress = update.progress;
    }
  }
}

// The runs of a record's text; nothing when it is not a whole record of this
// form.
std::optional<std::vector<RunRecord>> Parse(std::string_view text) {
  if (!text.starts_with(kHeader)) return std::nullopt;
  text.remove_prefix(kHeader.size());
  // A crash while an update was appended may leave its last line cut short.
  const size_t whole = text.find_last_of('\n');
  const std::optional<std::vector<std::string_view>> lines =
      Lines(whole == std::string_view::npos ? std::string_view() : text.substr(0, whole + 1));
  if (!lines) return std::nullopt;
  size_t at = 0;
  std::optional<std::vector<RunRecord>> runs = ParseRuns(*lines, at);
  if (runs) ApplyUpdates(*lines, at, *runs);
  return runs;
}

std::string UpdateText(const RunRecord& run) {
  return std::string(kUpdate) + "\nfile=" + Escaped(run.file) +
         "\nintermediate-size=" + std::to_string(run.intermediate_size) + "\nresult=" + run.result +
         "\nprogress=" + std::string(ProgressText(run.progress)) + "\n" + std::string(kUpdateEnd) + "\n";
}

// What a record that cannot be used names, as far as it can be read, for the
// message about it.
void NamesOfUnusable(std::string_view text, RecordProblem& problem) {
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    for (const auto& [key, name] : {std::pair{"file=", &problem.file}, {"intermediate=", &problem.intermediate}}) {
      if (line.starts_with(key) && name->empty())
        *name = Unescaped(line.substr(std::string_view(key).size())).value_or("");
    }
  }
}

// The text of a record file that passed the checks of its name; nothing when
// it cannot be read, with `problem` saying why, or when it is empty.
std::optional<std::string> ReadChecked(const std::string& name, const FileIdentity& named, RecordProblem& problem) {
  const HFILE file = _lopen(name.c_str(), OF_READ);
  FileIdentity opened;
  if (file == HFILE_ERROR || !IdentityOfFile(file, &opened)) {
    problem.error = errno;
    if (file != HFILE_ERROR) _lclose(file);
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(opened.size), '\0');
  const unsigned int got =
      opened.SameFile(named) ? _lread(file, text.data(), static_cast<unsigned int>(text.size())) : kFileCountError;
  if (got == kFileCountError) problem.error = opened.SameFile(named) ? errno : EAGAIN;
  _lclose(file);
  if (got == kFileCountError) return std::nullopt;
  text.resize(got);
  return text;
}

// Reads one record into `state`: its runs, or the problem that keeps it from
// being used. A record that is empty, or that vanished meanwhile, is neither.
void ReadRecordInto(const std::string& name, RecordedState& state) {
  RecordProblem problem;
  problem.record = name;
  FileIdentity named;
  if (!IdentityOfName(name.c_str(), &named)) {
    if (errno == ENOENT) return;
    problem.trouble = RecordTrouble::Unreadable;
    problem.error = errno;
    state.problems.push_back(problem);
    return;
  }
  if (!named.IsRegularFile() || !named.PrivateToUser()) {
    problem.trouble = RecordTrouble::UnsafeRecord;
    state.problems.push_back(problem);
    return;
  }
  if (named.size == 0) return;  // a leftover of a crash (ClearRecordLeftovers)
  if (named.size > kLargestRecord) {
    state.problems.push_back(problem);
    return;
  }
  const std::optional<std::string> text = ReadChecked(name, named, problem);
  if (!text) {
    if (problem.error == ENOENT) return;
    problem.trouble = RecordTrouble::Unreadable;
    state.problems.push_back(problem);
    return;
  }
  if (std::optional<std::vector<RunRecord>> runs = Parse(*text)) {
    for (RunRecord& run : *runs) {
      if (run.progress == RunProgress::Ended) continue;
      run.record = name;
      state.runs.push_back(std::move(run));
    }
    return;
  }
  for (const std::string_view older : kOlderHeaders)
    if (std::string_view(*text).starts_with(older)) problem.trouble = RecordTrouble::OlderForm;
  NamesOfUnusable(*text, problem);
  state.problems.push_back(problem);
}

// The names of the state directory's records (or of their new texts), when
// the directory can be used.
std::vector<std::string> NamesEndingIn(std::string_view suffix) {
  std::vector<std::string> found;
  const std::string directory = RunRecordDirectory();
  if (directory.empty() || StateDirectoryProblem()) return found;
  const std::optional<std::vector<std::string>> names = NamesIn(directory.c_str());
  if (!names) return found;
  for (const std::string& name : *names)
    if (EndsWith(name, suffix)) found.push_back(directory + "/" + name);
  return found;
}

// A new text that a run that died before renaming it left: it was never in
// force. When it is the first record of its run, the run died right after it
// made its intermediate file, which is then empty; that file goes too, when
// it is that very file.
void ClearFreshLeftover(const std::string& name) {
  FileIdentity named;
  if (!IdentityOfName(name.c_str(), &named) || !named.IsRegularFile() || !named.PrivateToUser()) return;
  const HFILE file = _lopen(name.c_str(), OF_READWRITE);
  if (file == HFILE_ERROR) return;
  const HLOCK lock = LockFile(file);
  const bool written_now = lock == kNoLock && errno == EAGAIN;
  FileIdentity opened;
  std::string text(static_cast<size_t>(std::min(named.size, kLargestRecord)), '\0');
  const bool read = !written_now && IdentityOfFile(file, &opened) && opened.SameFile(named) &&
                    _lread(file, text.data(), static_cast<unsigned int>(text.size())) == text.size();
  if (read) {
    const std::string in_force = name.substr(0, name.size() - kFreshSuffix.size());
    const std::optional<std::vector<RunRecord>> runs = Parse(text);
    if (runs && !NameExists(in_force.c_str())) {
      for (const RunRecord& run : *runs) {
        FileIdentity intermediate;
        if (run.progress == RunProgress::Copying && IdentityOfName(run.intermediate.c_str(), &intermediate) &&
            intermediate.IsRegularFile() && intermediate.SameFile(run.intermediate_identity) && intermediate.size == 0)
          RemoveFile(run.intermediate.c_str());
      }
    }
    RemoveFile(name.c_str());
  }
  UnlockFile(lock);
  _lclose(file);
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

std::optional<RecordProblem> StateDirectoryProblem() {
  RecordProblem problem;
  problem.record = RunRecordDirectory();
  FileIdentity directory;
  if (problem.record.empty() || !IdentityOfName(problem.record.c_str(), &directory)) {
    if (problem.record.empty() || errno == ENOENT) return std::nullopt;
    problem.trouble = RecordTrouble::Unreadable;
    problem.error = errno;
    return problem;
  }
  if (directory.IsDirectory() && directory.PrivateToUser()) return std::nullopt;
  problem.trouble = RecordTrouble::UnsafeDirectory;
  return problem;
}

namespace {

// Writes a record's text whole under `name`, which a first writing chooses.
bool WriteRecordText(std::string& name, const std::string& runs) {
  const std::string directory = RunRecordDirectory();
  if (directory.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!MakeDirectory(directory.c_str())) return false;
  if (StateDirectoryProblem()) {
    errno = EPERM;
    return false;
  }
  if (name.empty()) name = NewRecordName(directory);
  if (name.empty()) return false;
  const std::string fresh = name + std::string(kFreshSuffix);
  const HFILE file = _lcreat(fresh.c_str(), kCreateNormal);
  if (file == HFILE_ERROR) return false;
  // Held while the text is written, so that no one takes it for a leftover.
  const HLOCK lock = LockFile(file);
  const std::string text = std::string(kHeader) + runs;
  // The text is in the file before the rename (the seek writes the handle's
  // buffer out), so that the record's name never shows an empty file. The
  // rename comes before the sync: a sync of the file then makes it durable
  // under its new name as well, since the rename changed the file itself
  // (ext4, XFS and Btrfs log it with the file). One sync instead of a sync of
  // the file and one of the directory.
  const bool filled = _lwrite(file, text.data(), static_cast<unsigned int>(text.size())) == text.size() &&
                      _llseek(file, 0, kSeekFromCurrent) != HFILE_ERROR;
  const bool renamed = filled && RenameFile(fresh.c_str(), name.c_str());
  bool written = renamed && SyncContents(file) == 0;
  int error = errno;
  if (_lclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  UnlockFile(lock);
  if (!renamed) RemoveFile(fresh.c_str());
  errno = error;
  return written;
}

// Appends to the record `name`.
bool AppendText(const std::string& name, const std::string& text) {
  const HFILE file = _lopen(name.c_str(), OF_WRITE);
  if (file == HFILE_ERROR) return false;
  bool written = _llseek(file, 0, kSeekFromEnd) != HFILE_ERROR &&
                 _lwrite(file, text.data(), static_cast<unsigned int>(text.size())) == text.size();
  const int error = errno;
  if (_lclose(file) != 0 && written) return false;
  errno = error;
  return written;
}

}  // namespace

bool WriteRunRecord(RunRecord& record) { return WriteRecordText(record.record, Text(record)); }

bool WriteRunRecord(std::vector<RunRecord>& runs) {
  if (runs.empty()) return true;
  std::string text;
  for (const RunRecord& run : runs) text += Text(run);
  std::string name = runs.front().record;
  if (!WriteRecordText(name, text)) return false;
  for (RunRecord& run : runs) run.record = name;
  return true;
}

bool UpdateRunRecord(const RunRecord& record) { return AppendText(record.record, UpdateText(record)); }

bool UpdateRunRecord(const std::vector<RunRecord>& runs) {
  if (runs.empty()) return true;
  std::string text;
  for (const RunRecord& run : runs) text += UpdateText(run);
  return AppendText(runs.front().record, text);
}

bool RemoveRunRecord(const RunRecord& record) { return RemoveRunRecord(std::vector<RunRecord>{record}); }

bool RemoveRunRecord(const std::vector<RunRecord>& runs) {
  if (runs.empty()) return true;
  const std::string& name = runs.front().record;
  RecordedState in_it;
  ReadRecordInto(name, in_it);
  std::string ended;
  bool others = false;
  for (RunRecord recorded : in_it.runs) {
    const bool ending = std::any_of(runs.begin(), runs.end(), [&recorded](const RunRecord& run) {
      return run.identity.SameFile(recorded.identity) &&
             run.intermediate_identity.SameFile(recorded.intermediate_identity);
    });
    others = others || !ending;
    recorded.progress = RunProgress::Ended;
    if (ending) ended += UpdateText(recorded);
  }
  if (!others) return RemoveFile(name.c_str()) || errno == ENOENT;
  return AppendText(name, ended);
}

RecordedState RecordsInStateDirectory() {
  RecordedState state;
  if (std::optional<RecordProblem> problem = StateDirectoryProblem()) {
    state.problems.push_back(*problem);
    return state;
  }
  for (const std::string& name : NamesEndingIn(kSuffix)) ReadRecordInto(name, state);
  return state;
}

std::vector<RunRecord> RecordedRuns() { return RecordsInStateDirectory().runs; }

void ClearRecordLeftovers() {
  for (const std::string& name : NamesEndingIn(kSuffix)) {
    FileIdentity named;
    if (!IdentityOfName(name.c_str(), &named) || !named.IsRegularFile() || !named.PrivateToUser()) continue;
    // A record of runs that have all ended reads as one of none.
    RecordedState in_it;
    if (named.size > 0) ReadRecordInto(name, in_it);
    if (in_it.runs.empty() && in_it.problems.empty()) RemoveFile(name.c_str());
  }
  for (const std::string& name : NamesEndingIn(std::string(kSuffix) + std::string(kFreshSuffix)))
    ClearFreshLeftover(name);
}
