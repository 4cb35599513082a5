#include "cli/key_input.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "cipher/key_text.h"
#include "cipher/keystream.h"
#include "cipher/transform_report.h"

namespace {

// Far more than 19 characters of UTF-8; only the first 19 count.
constexpr size_t kLongestLine = 1024;

// One line of the key as typed, wiped when it goes.
struct SecretLine {
  char text[kLongestLine + 1] = {};
  size_t size = 0;
  ~SecretLine() { explicit_bzero(text, sizeof text); }
};

// Reads one line, byte by byte so that nothing after it is taken from a
// descriptor that others may go on reading; the line ends at "\n" or at the
// end of the input, a "\r" before the "\n" is dropped. False with errno set
// when reading fails; an input without a single byte gives an empty line.
bool ReadLine(int fd, SecretLine& line) {
  line.size = 0;
  for (;;) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || c == '\n') break;
    if (line.size < kLongestLine) line.text[line.size++] = c;
  }
  if (line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  line.text[line.size] = 0;
  explicit_bzero(line.text + line.size, sizeof line.text - line.size);
  return true;
}

// The terminal while its echo is off, so that a signal can turn it on again
// before the program ends or stops.
volatile sig_atomic_t quiet_terminal = -1;
struct termios terminal_before;
struct termios terminal_quiet;
const char* volatile current_prompt = "";
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void OnPromptSignal(int signal_number) {
  const int saved_errno = errno;
  if (quiet_terminal >= 0) tcsetattr(quiet_terminal, TCSAFLUSH, &terminal_before);
  ::signal(signal_number, SIG_DFL);
  if (signal_number != SIGTSTP) {
    raise(signal_number);  // ends the program once the handler returns
    return;
  }
  // Ctrl+Z: the shell gets its terminal back with echo; once continued, the
  // echo goes off again and the question is asked again.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  struct sigaction again = {};
  again.sa_handler = OnPromptSignal;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  if (quiet_terminal >= 0) {
    tcsetattr(quiet_terminal, TCSAFLUSH, &terminal_quiet);
    (void)!write(quiet_terminal, current_prompt, strlen(current_prompt));
  }
  errno = saved_errno;
}

// Asks at the controlling terminal with its echo off. False after a message.
bool AskAtTerminal(const char* prompt, SecretLine& line) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0 || tcgetattr(tty, &terminal_before) != 0) {
    std::fprintf(stderr,
                 "velmar-cli: kein Terminal, an dem sich der Schl\u00fcssel eingeben l\u00e4sst; "
                 "geben Sie ihn mit --key-file oder --key-fd an.\n");
    if (tty >= 0) close(tty);
    return false;
  }
  struct sigaction before[std::size(kPromptSignals)];
  terminal_quiet = terminal_before;
  terminal_quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
  terminal_quiet.c_lflag |= ECHONL;  // the Enter key still moves to the next line
  current_prompt = prompt;
  quiet_terminal = tty;
  struct sigaction handler = {};
  handler.sa_handler = OnPromptSignal;
  sigemptyset(&handler.sa_mask);
  for (size_t i = 0; i < std::size(kPromptSignals); ++i) sigaction(kPromptSignals[i], &handler, &before[i]);
  tcsetattr(tty, TCSAFLUSH, &terminal_quiet);
  (void)!write(tty, prompt, strlen(prompt));
  const bool read = ReadLine(tty, line);
  tcsetattr(tty, TCSAFLUSH, &terminal_before);
  quiet_terminal = -1;

  for (size_t i = 0; i < std::size(kPromptSignals); ++i) sigaction(kPromptSignals[i], &before[i], nullptr);
  close(tty);
  if (!read)
    std::fprintf(stderr, "velmar-cli: der Schl\u00fcssel l\u00e4sst sich nicht lesen: %s\n",
                 DescribeError(errno).c_str());
  return read;
}

// A key file that others can read is no secret: said, not refused, since the
// user may have reasons.
void WarnIfOthersCanRead(int fd, const std::string& name) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    std::fprintf(stderr, "velmar-cli: Warnung: die Schl\u00fcsseldatei \"%s\" ist auch f\u00fcr andere lesbar.\n",
                 name.c_str());
}

bool ReadFirstLine(const KeySource& source, SecretLine& line) {
  if (source.from == KeySource::From::Descriptor) {
    if (ReadLine(source.descriptor, line)) return true;
    std::fprintf(stderr, "velmar-cli: der Schl\u00fcssel l\u00e4sst sich nicht von Deskriptor %d lesen: %s\n",
                 source.descriptor, DescribeError(errno).c_str());
    return false;
  }
  const int fd = open(source.file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "velmar-cli: die Schl\u00fcsseldatei \"%s\" l\u00e4sst sich nicht \u00f6ffnen: %s\n",
                 source.file.c_str(), DescribeError(errno).c_str());
    return false;
  }
  WarnIfOthersCanRead(fd, source.file);
  const bool read = ReadLine(fd, line);
  const int error = errno;
  close(fd);
  if (!read)
    std::fprintf(stderr, "velmar-cli: die Schl\u00fcsseldatei \"%s\" l\u00e4sst sich nicht lesen: %s\n",
                 source.file.c_str(), DescribeError(error).c_str());
  return read;
}

// The typed key into KeyBuffer, converted as the program converts it.
bool PutIntoKeyBuffer(const SecretLine& line) {
  switch (SetKeyFromText(line.text)) {
    case KeyTextResult::Ok:
      return true;
    case KeyTextResult::Empty:
      std::fprintf(stderr, "velmar-cli: der Schl\u00fcssel ist leer.\n");
      break;
    case KeyTextResult::NotInCodePage:
      std::fprintf(stderr,
                   "velmar-cli: der Schl\u00fcssel enth\u00e4lt ein Zeichen, das das Dateiformat nicht kennt "
                   "(erlaubt sind die Zeichen von Windows-1252: Umlaute und \u20ac ja, andere Schriften nicht).\n");
      break;
  }
  return false;
}

}  // namespace

bool TakeKeyOption(int code, const char* value, KeySource& source, std::string& error) {
  if (source.from != KeySource::From::None) {
    error = "nur eine von --key-file und --key-fd, und nur einmal";
    return false;
  }
  if (code == kKeyFileOption) {
    source.from = KeySource::From::File;
    source.file = value;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != 0 || fd < 0 || fd > INT_MAX) {
    error = "--key-fd braucht die Nummer eines offenen Dateideskriptors";
    return false;
  }
  source.from = KeySource::From::Descriptor;
  source.descriptor = static_cast<int>(fd);
  return true;
}

HeldKey::~HeldKey() { explicit_bzero(bytes_, sizeof bytes_); }

void HeldKey::Load() const { std::memcpy(KeyBuffer, bytes_, sizeof bytes_); }

void HeldKey::TakeFromKeyBuffer() {
  std::memcpy(bytes_, KeyBuffer, sizeof bytes_);
  explicit_bzero(KeyBuffer, sizeof KeyBuffer);
}

bool ReadKey(const KeySource& source, bool confirm, HeldKey& key) {
  SecretLine line;
  if (source.from == KeySource::From::File || source.from == KeySource::From::Descriptor) {
    if (!ReadFirstLine(source, line)) return false;
  } else {
    if (!AskAtTerminal("Schl\u00fcssel: ", line)) return false;
    if (confirm) {
      SecretLine again;
      if (!AskAtTerminal("Schl\u00fcssel wiederholen: ", again)) return false;
      if (again.size != line.size || std::memcmp(again.text, line.text, line.size) != 0) {
        std::fprintf(stderr,
                     "velmar-cli: die beiden Schl\u00fcssel sind verschieden; nichts wurde verschl\u00fcsselt.\n");
        return false;
      }
    }
  }
  if (!PutIntoKeyBuffer(line)) return false;
  key.TakeFromKeyBuffer();
  return true;
}
