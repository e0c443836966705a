// gmk-pty-run [--stdin FILE] [--fnv] [--save FILE] -- PROGRAM [ARG...]
//
// Runs PROGRAM with its standard output and standard error on a pseudo-terminal in raw mode
// (so the bytes arrive unchanged and the program sees a terminal) of 160 columns and 50 rows and standard input from FILE
// (or /dev/null; "-" keeps the standard input gmk-pty-run was given, such as a pipe from a
// generator), drains the terminal's other side in large reads and prints one line:
//
//   wall_s=SECONDS user_s=SECONDS sys_s=SECONDS cpu_s=SECONDS bytes=N maxrss_kib=N exit=N[ fnv=X]
//
// wall_s runs from just before the fork to just after the child is reaped; user_s, sys_s, their
// sum cpu_s and maxrss_kib (peak resident set) are the child's as wait4 reports them (the times to
// the microsecond, as the kernel counts them, so that short runs still give ratios: 1.234567);
// exit is the child's exit code, or 128 + the signal that ended it; fnv (with --fnv) is the
// FNV-1a 64 checksum of the output, in 16 hex digits. --save FILE also stores every byte drained
// in FILE, so that the very output can be replayed later (cat FILE) to time the terminal alone.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TOptions {
  std::string StdinPath = "/dev/null";
  std::string SavePath;
  bool Checksum = false;
  std::vector<char*> Command;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: gmk-pty-run [--stdin FILE] [--fnv] [--save FILE] -- PROGRAM [ARG...]\n");
  std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string arg = argv[at];
    if (arg == "--") {
      ++at;
      break;
    }
    if (arg == "--stdin" && at + 1 < argc)
      options.StdinPath = argv[++at];
    else if (arg == "--save" && at + 1 < argc)
      options.SavePath = argv[++at];
    else if (arg == "--fnv")
      options.Checksum = true;
    else
      Usage();
  }
  for (; at < argc; ++at)
    options.Command.push_back(argv[at]);
  if (options.Command.empty())
    Usage();
  options.Command.push_back(nullptr);
  return options;
}

/// Puts the file at path on standard input, unless path is "-".
void RedirectStdin(const std::string& path) {
  if (path == "-")
    return;
  const int input = ::open(path.c_str(), O_RDONLY);
  if (input < 0) {
    std::perror(path.c_str());
    _exit(126);
  }
  ::dup2(input, STDIN_FILENO);
  if (input != STDIN_FILENO)
    ::close(input);
}

[[noreturn]] void RunChild(int slave, const TOptions& options) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  RedirectStdin(options.StdinPath);
  ::dup2(slave, STDOUT_FILENO);
  ::dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO)
    ::close(slave);
  ::execvp(options.Command[0], options.Command.data());
  _exit(127);
}

/// The --save file, or nullptr without --save; exits when it cannot be created. A pty hands out
/// a few KiB per read: the big stdio buffer turns them into few writes to the file, so that
/// saving hardly slows the drain.
FILE* OpenSaveFile(const std::string& path, std::vector<char>& buffer) {
  if (path.empty())
    return nullptr;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  buffer.resize(1 << 20);
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
  return file;
}

struct TDrained {
  std::uint64_t Bytes = 0;
  std::uint64_t Fnv = 0xcbf29ce484222325u; // FNV-1a 64 offset basis
  bool SaveFailed = false;
};

/// Reads the master side until every slave descriptor is closed.
TDrained Drain(int master, bool checksum, FILE* save) {
  std::vector<char> buffer(1 << 20);
  TDrained drained;
  for (;;) {
    const ssize_t n = ::read(master, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break; // EIO once every slave descriptor is closed
    const auto size = static_cast<std::size_t>(n);
    drained.Bytes += size;
    if (checksum) {
      for (std::size_t i = 0; i < size; ++i) {
        drained.Fnv ^= static_cast<unsigned char>(buffer[i]);
        drained.Fnv *= 0x100000001b3u;
      }
    }
    // A failed write does not stop the drain, or the child would block on a full terminal.
    if (save != nullptr && std::fwrite(buffer.data(), 1, size, save) != size)
      drained.SaveFailed = true;
  }
  return drained;
}

} // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  int master = -1, slave = -1;
  // As wide as a terminal window, so that the program follows its column as on a real one.
  winsize size{};
  size.ws_col = 160;
  size.ws_row = 50;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  // Raw before the child starts, so that not one byte goes through the line discipline's
  // output processing.
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  std::vector<char> saveBuffer;
  FILE* save = OpenSaveFile(options.SavePath, saveBuffer);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    ::close(master);
    RunChild(slave, options);
  }
  ::close(slave);

  const TDrained drained = Drain(master, options.Checksum, save);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (save != nullptr && (std::fclose(save) != 0 || drained.SaveFailed)) {
    std::fprintf(stderr, "gmk-pty-run: cannot write %s\n", options.SavePath.c_str());
    return 1;
  }

  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  const double user = seconds(usage.ru_utime), sys = seconds(usage.ru_stime);
  std::printf("wall_s=%.6f user_s=%.6f sys_s=%.6f cpu_s=%.6f bytes=%" PRIu64
              " maxrss_kib=%ld exit=%d",
              wall.count(), user, sys, user + sys, drained.Bytes, usage.ru_maxrss, exitCode);
  if (options.Checksum)
    std::printf(" fnv=%016" PRIx64, drained.Fnv);
  std::printf("\n");
  return 0;
}
