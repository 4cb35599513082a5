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
#include "cli/command.h"
#include "cli/command_line.h"
#include "platform/kernel/text_units.h"

namespace {

// Far more than 19 characters of UTF-8 (only the first 19 count), and little
// enough that reading a file that is no key file ends at once.
constexpr size_t kLongestLine = 4096;

// One line of the key as typed, wiped when it goes.
struct SecretLine {
  char text[kLongestLine + 1] = {};
  size_t size = 0;
  ~SecretLine() { explicit_bzero(text, sizeof text); }
};

enum class LineEnd : uint8_t {
  Newline,
  EndOfInput,  // the input ended (a file's end, Ctrl+D at the terminal)
  Failed,      // reading failed; errno says why
  NulByte,     // a NUL byte: no text, or text in UTF-16
  TooLong,     // no line break within kLongestLine bytes
};

// Reads one line, byte by byte so that nothing after it is taken from a
// descriptor that others may go on reading. A "\r" before the "\n" is
// dropped. Reading stops at the first NUL byte and after kLongestLine bytes,
// so that a device that never ends a line (/dev/zero) cannot hold it.
LineEnd ReadLine(int fd, SecretLine& line) {
  line.size = 0;
  LineEnd end = LineEnd::TooLong;
  while (line.size < kLongestLine) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      end = LineEnd::Failed;
      break;
    }
    if (n == 0 || c == '\n' || c == '\0') {
      end = n == 0 ? LineEnd::EndOfInput : c == '\n' ? LineEnd::Newline : LineEnd::NulByte;
      break;
    }
    line.text[line.size++] = c;
  }
  if (line.size > 0 && line.text[line.size - 1] == '\r') --line.size;
  line.text[line.size] = 0;
  return end;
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

// Asks at the controlling terminal with its echo off; how the line ended, or
// Failed after a message.
LineEnd AskAtTerminal(const char* prompt, SecretLine& line) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0 || tcgetattr(tty, &terminal_before) != 0) {
    std::fprintf(stderr,
                 "velmar-cli: kein Terminal, an dem sich der Schl\u00fcssel eingeben l\u00e4sst; "
                 "geben Sie ihn mit --key-file oder --key-fd an.\n");
    if (tty >= 0) close(tty);
    return LineEnd::Failed;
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
  const LineEnd end = ReadLine(tty, line);
  const int error = errno;
  // Ctrl+D leaves the cursor behind the prompt.
  if (end == LineEnd::EndOfInput) (void)!write(tty, "\n", 1);
  tcsetattr(tty, TCSAFLUSH, &terminal_before);
  quiet_terminal = -1;

  for (size_t i = 0; i < std::size(kPromptSignals); ++i) sigaction(kPromptSignals[i], &before[i], nullptr);
  close(tty);
  if (end == LineEnd::Failed)
    std::fprintf(stderr, "velmar-cli: der Schl\u00fcssel l\u00e4sst sich nicht lesen: %s\n",
                 DescribeError(error).c_str());
  return end;
}

// A key file that others can read is no secret: said, not refused, since the
// user may have reasons.
void WarnIfOthersCanRead(int fd, const std::string& name) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
    std::fprintf(stderr, "velmar-cli: Warnung: die Schl\u00fcsseldatei \"%s\" ist auch f\u00fcr andere lesbar.\n",
                 name.c_str());
}

// Where the key comes from, for the messages: "die Schlüsseldatei "…"", "Deskriptor 3".
std::string SourceName(const KeySource& source) {
  switch (source.from) {
    case KeySource::From::File:
      return "die Schl\u00fcsseldatei \"" + Shown(source.file.c_str()) + "\"";
    case KeySource::From::Descriptor:
      return "Deskriptor " + std::to_string(source.descriptor);
    default:
      return "die Eingabe am Terminal";
  }
}

// Whether a line, read whole, is a key as typed: text in UTF-8, not empty.
// False after a message that says what it is instead.
bool IsTypedText(const KeySource& source, LineEnd end, SecretLine& line) {
  const std::string from = SourceName(source);
  const char* why = nullptr;
  if (end == LineEnd::NulByte) {
    why = "enth\u00e4lt ein Nullbyte: das ist kein Text in UTF-8 (vielleicht UTF-16)";
  } else if (end == LineEnd::TooLong) {
    why = "hat keinen Zeilenumbruch in den ersten 4096 Bytes: das ist kein Schl\u00fcssel";
  } else {
    // A byte order mark is no character that was typed.
    std::string_view text(line.text, line.size);
    if (text.starts_with("\xEF\xBB\xBF")) {
      std::memmove(line.text, line.text + 3, line.size - 3 + 1);
      line.size -= 3;
      text = std::string_view(line.text, line.size);
    }
    if (text.empty()) {
      why = "gibt einen leeren Schl\u00fcssel";
    } else if (!text::IsValidUtf8(text)) {
      why = "ist kein Text in UTF-8 (vielleicht UTF-16 oder ein alter Zeichensatz); speichern Sie ihn als UTF-8";
    }
  }
  if (why == nullptr) return true;
  std::fprintf(stderr, "velmar-cli: %s %s; nichts wurde ver- oder entschl\u00fcsselt.\n", from.c_str(), why);
  return false;
}

bool ReadFirstLine(const KeySource& source, SecretLine& line) {
  int fd = source.descriptor;
  if (source.from == KeySource::From::File) {
    fd = open(source.file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "velmar-cli: %s l\u00e4sst sich nicht \u00f6ffnen: %s\n", SourceName(source).c_str(),
                   DescribeError(errno).c_str());
      return false;
    }
    WarnIfOthersCanRead(fd, source.file);
  }
  // A terminal echoes what is typed there: the key would stand on the screen.
  if (isatty(fd) != 0) {
    std::fprintf(stderr,
                 "velmar-cli: %s ist ein Terminal, das den Schl\u00fcssel beim Tippen anzeigen w\u00fcrde; "
                 "ohne --key-file und --key-fd fragt velmar-cli dort ohne Anzeige nach ihm.\n",
                 SourceName(source).c_str());
    if (source.from == KeySource::From::File) close(fd);
    return false;
  }
  const LineEnd end = ReadLine(fd, line);
  const int error = errno;
  if (source.from == KeySource::From::File) close(fd);
  if (end == LineEnd::Failed) {
    std::fprintf(stderr, "velmar-cli: %s l\u00e4sst sich nicht lesen: %s\n", SourceName(source).c_str(),
                 DescribeError(error).c_str());
    return false;
  }
  return IsTypedText(source, end, line);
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

// One answer at the terminal, which must be text; an input that ends here
// ends the program (key_input.h).
bool AskOnce(const char* prompt, SecretLine& line) {
  const LineEnd end = AskAtTerminal(prompt, line);
  if (end == LineEnd::EndOfInput) {
    explicit_bzero(line.text, sizeof line.text);
    std::fprintf(stderr, "velmar-cli: die Eingabe wurde beendet; nichts wurde ver- oder entschl\u00fcsselt.\n");
    std::exit(kExitUsage);
  }
  return end != LineEnd::Failed && IsTypedText(KeySource{}, end, line);
}

// The key typed at the terminal, asked once or twice.
bool AskForKey(bool confirm, SecretLine& line) {
  if (!AskOnce("Schl\u00fcssel: ", line)) return false;
  if (!confirm) return true;
  SecretLine again;
  if (!AskOnce("Schl\u00fcssel wiederholen: ", again)) return false;
  if (again.size == line.size && std::memcmp(again.text, line.text, line.size) == 0) return true;
  std::fprintf(stderr, "velmar-cli: die beiden Schl\u00fcssel sind verschieden; nichts wurde verschl\u00fcsselt.\n");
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
  const bool from_file = source.from == KeySource::From::File || source.from == KeySource::From::Descriptor;
  if (!(from_file ? ReadFirstLine(source, line) : AskForKey(confirm, line)) || !PutIntoKeyBuffer(line)) return false;
  key.TakeFromKeyBuffer();
  return true;
}
