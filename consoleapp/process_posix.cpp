// POSIX only: the executable's path, the argument count and the browser helper.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <vector>

#include "cmdline/command_line_source.h"
#include "consoleapp/process.h"

extern char** environ;

namespace Orx::ConsoleApp {
namespace {

std::vector<std::string> ProcessArguments() {
  return CmdLineParser::ProcessCommandLineSource().ArgumentVector();
}

#if defined(__APPLE__)
constexpr const char* OpenerProgram = "open";
#else
constexpr const char* OpenerProgram = "xdg-open";
#endif

} // namespace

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
  // An argument vector, never a shell: the address cannot turn into a command. The helper's
  // standard streams go to /dev/null so it cannot write into our output, and we do not wait.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return;
  }
#ifdef POSIX_SPAWN_SETSID
  // A session of its own: the helper outlives us even when our terminal hangs up as we exit.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
  std::string program = OpenerProgram;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  posix_spawnp(&pid, OpenerProgram, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

std::string_view PlatformShortName() {
#if defined(__APPLE__)
  return "macOS";
#else
  return "Linux";
#endif
}

std::string_view PlatformName() { return PlatformShortName(); }

} // namespace Orx::ConsoleApp
