// POSIX only: the executable's path, the argument count and the browser helper.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <vector>

#include "cmdline/command_line_source.h"
#include "consoleapp/process.h"

// POSIX leaves declaring it to the program; glibc declares it only for _GNU_SOURCE.
extern char** environ;

namespace Orx::ConsoleApp {
namespace {

std::vector<std::string> ProcessArguments() {
  return CmdLineParser::ProcessCommandLineSource().ArgumentVector();
}

#if defined(__APPLE__)
constexpr const char* OpenerProgram = "open";
constexpr std::string_view BuildPlatformName = "macOS";
#else
constexpr const char* OpenerProgram = "xdg-open";
#if defined(__FreeBSD__)
constexpr std::string_view BuildPlatformName = "FreeBSD";
#elif defined(__NetBSD__)
constexpr std::string_view BuildPlatformName = "NetBSD";
#elif defined(__OpenBSD__)
constexpr std::string_view BuildPlatformName = "OpenBSD";
#elif defined(__DragonFly__)
constexpr std::string_view BuildPlatformName = "DragonFly";
#elif defined(__linux__)
constexpr std::string_view BuildPlatformName = "Linux";
#else
constexpr std::string_view BuildPlatformName = "POSIX";
#endif
#endif

// The helper's standard streams, so that it cannot write into our output.
constexpr const char* NullDevice = "/dev/null";

#ifdef POSIX_SPAWN_SETSID

// A session of its own: the helper outlives us even when our terminal hangs up as we exit.
void StartInOwnSession(char* const argv[]) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, NullDevice, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, NullDevice, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, NullDevice, O_WRONLY, 0);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

#else

// In the child between fork and exec. Our standard streams go no further than this.
void RedirectToNullDevice() {
  const int null = ::open(NullDevice, O_RDWR);
  if (null < 0)
    ::_exit(127);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (::dup2(null, fd) < 0)
      ::_exit(127);
  if (null > STDERR_FILENO)
    ::close(null);
}

// POSIX_SPAWN_SETSID is newer than POSIX.1-2008: older BSD and macOS releases lack it, and glibc
// hides it without _GNU_SOURCE. Then the child makes its own session between fork and exec. The
// program has one thread, so the child may call what fork leaves unsafe elsewhere. Signals stay
// blocked until its streams lead to /dev/null: a handler of ours that ran in the child before
// that would write a colour reset into our terminal.
void StartInOwnSession(char* const argv[]) {
  sigset_t all, saved;
  ::sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &saved);
  if (::fork() == 0) {
    ::setsid();
    RedirectToNullDevice();
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    ::execvp(argv[0], argv);
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

#endif

} // namespace

// /proc/self/exe is Linux's: macOS has no /proc and the BSDs mount none by default. There the
// readlink fails and argv[0] stands in, which names the same file unless the program was started
// through a link of another name; only that file name is used.
std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size())
    return std::string(buffer.data(), static_cast<std::size_t>(n));
  const std::vector<std::string> args = ProcessArguments();
  return args.empty() ? std::string() : args.front();
}

std::int32_t ProcessArgumentCount() {
  const std::size_t count = ProcessArguments().size();
  return count == 0 ? 0 : static_cast<std::int32_t>(count - 1);
}

void OpenWithDefaultHandler(const std::string& address) {
  // An argument vector, never a shell: the address cannot turn into a command. We do not wait.
  std::string program = OpenerProgram;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  StartInOwnSession(argv);
}

std::string_view PlatformShortName() { return BuildPlatformName; }

std::string_view PlatformName() { return PlatformShortName(); }

} // namespace Orx::ConsoleApp
