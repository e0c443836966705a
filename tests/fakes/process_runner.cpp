/*
 * Starts a program in a child process, feeds its input and returns its output and exit status.
 * RunProgram makes the descriptors before forking; the child puts them on its standard streams and
 * executes the program, while the parent closes the child's ends and calls PumpChild. One poll
 * loop there both writes and reads, so neither process can wait for ever on a pipe the other has
 * filled. The child is waited for only once both outputs have closed.
 */
#include "tests/fakes/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "tests/fakes/child_command.h"
#include "tests/fakes/temp_file.h"

extern char** environ;

namespace Orx::Testing {
namespace {

// Inherited entries whose name is in extra are left out, so a replaced variable appears once, with
// its new value.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (extra.find(name) == extra.end())
      env.push_back(entry);
  }
  for (const auto& [name, value] : extra)
    env.push_back(name + "=" + value);
  return env;
}

[[noreturn]] void ExecChild(const TChildCommand& command, const std::vector<std::string>& env) {
  std::vector<std::string> envCopy = env;
  std::vector<char*> envp;
  for (std::string& entry : envCopy)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  ::execve(command.Path(), command.Argv(), envp.data());
  // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
  // the parent, whose text would otherwise come out twice.
  _exit(127);
}

// Feeds the input pipe and drains the output descriptors until both outputs are closed.
void PumpChild(int inputFd, const std::string& input, int outputFd, int errorFd,
               TRunResult& result) {
  std::size_t written = 0;
  if (inputFd >= 0 && input.empty()) {
    ::close(inputFd);
    inputFd = -1;
  }
  char buffer[65536];
  while (outputFd >= 0 || errorFd >= 0) {
    pollfd fds[3];
    int count = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (outputFd >= 0)
      fds[outIndex = count++] = {outputFd, POLLIN, 0};
    if (errorFd >= 0)
      fds[errIndex = count++] = {errorFd, POLLIN, 0};
    if (inputFd >= 0)
      fds[inIndex = count++] = {inputFd, POLLOUT, 0};
    // The limit holds for each wait, not for the run: a child that keeps writing may take longer.
    if (::poll(fds, static_cast<nfds_t>(count), 30000) <= 0)
      throw std::runtime_error("child process produced nothing for 30 s");
    if (inIndex >= 0 && fds[inIndex].revents != 0) {
      const ssize_t n = ::write(inputFd, input.data() + written, input.size() - written);
      if (n > 0)
        written += static_cast<std::size_t>(n);
      // Closing gives the child its end of file. A failed write drops the rest of the input, as
      // when the child has closed its end unread.
      if (n < 0 || written == input.size()) {
        ::close(inputFd);
        inputFd = -1;
      }
    }
    auto drain = [&](int index, int& fd, std::string& into) {
      // Any event leads to a read, a hang-up without data too, since only the read tells that the
      // output has ended.
      if (index < 0 || fds[index].revents == 0)
        return;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        // EOF on a pipe; EIO on a pseudo-terminal master once the child closed the slave.
        ::close(fd);
        fd = -1;
      }
    };
    drain(outIndex, outputFd, result.Output);
    drain(errIndex, errorFd, result.Errors);
  }
  // The outputs may close with input left over; a child still reading needs this end of file
  // before it can exit.
  if (inputFd >= 0)
    ::close(inputFd);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  // A child killed by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

} // namespace

TRunResult RunProgram(const TRunOptions& options) {
  // A child that exits without reading its input must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> env = ChildEnvironment(options.Env);
  const TChildCommand command(options.Program, options.Args);
  // Lives until RunProgram returns, so the path still exists when the child opens it.
  std::optional<TTempFile> inputFile;
  if (options.Stdin == TStdinKind::File && options.InputPath.empty())
    inputFile.emplace(options.Input);
  const std::string inputPath = inputFile ? inputFile->Path() : options.InputPath;
  int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (options.Stdin == TStdinKind::Pipe && ::pipe(inPipe) != 0)
    throw std::runtime_error("pipe failed");
  const bool outputPiped =
      options.Stdout == TStdoutKind::Pipe || options.Stdout == TStdoutKind::ClosedPipe;
  if (::pipe(errPipe) != 0 || (outputPiped && ::pipe(outPipe) != 0))
    throw std::runtime_error("pipe failed");
  if (options.Stdout == TStdoutKind::ClosedPipe) {
    // Closed before the child starts, so that its very first write finds no reader.
    ::close(outPipe[0]);
    // As -1 it is skipped by the closing loops and, as outputFd, by PumpChild.
    outPipe[0] = -1;
  }

  int master = -1;
  pid_t pid = -1;
  if (options.Stdout == TStdoutKind::Terminal) {
    pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  } else {
    pid = ::fork();
  }
  if (pid < 0)
    throw std::runtime_error("fork failed");

  if (pid == 0) {
    if (options.AddressSpaceLimit != 0) {
      const rlimit limit{options.AddressSpaceLimit, options.AddressSpaceLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // Set before the program starts, so that even its first "\n" does not arrive as "\r\n".
    if (options.Stdout == TStdoutKind::Terminal) {
      termios raw{};
      ::tcgetattr(STDOUT_FILENO, &raw);
      ::cfmakeraw(&raw);
      ::tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    } else if (outputPiped) {
      ::dup2(outPipe[1], STDOUT_FILENO);
    } else if (options.Stdout == TStdoutKind::DevFull) {
      ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    ::dup2(errPipe[1], STDERR_FILENO);
    switch (options.Stdin) {
    case TStdinKind::Pipe:
      ::dup2(inPipe[0], STDIN_FILENO);
      break;
    case TStdinKind::File: {
      const int fd = ::open(inputPath.c_str(), O_RDONLY);
      ::dup2(fd, STDIN_FILENO);
      break;
    }
    case TStdinKind::Terminal:
      if (options.Stdout != TStdoutKind::Terminal) {
        // Without a pseudo-terminal of its own, the child's input is still a character device.
        ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
      }
      break;
    case TStdinKind::Closed:
      ::close(STDIN_FILENO);
      break;
    }
    // A child that kept inPipe[1] would hold its own input open and wait in vain for the end of
    // it.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      if (fd > STDERR_FILENO)
        ::close(fd);
    ExecChild(command, env);
  }

  // While the parent holds a writing end of an output pipe, reading that pipe gives no end of file
  // and PumpChild cannot finish.
  for (int fd : {inPipe[0], outPipe[1], errPipe[1]})
    if (fd >= 0)
      ::close(fd);
  const int outputFd = options.Stdout == TStdoutKind::Terminal ? master : outPipe[0];
  if (outputFd >= 0)
    SetNonBlocking(outputFd);
  SetNonBlocking(errPipe[0]);
  // A blocking write of a large input would stall here while the child waits for its output to be
  // read.
  if (inPipe[1] >= 0)
    SetNonBlocking(inPipe[1]);
  TRunResult result;
  PumpChild(inPipe[1], options.Input, outputFd, errPipe[0], result);
  result.ExitCode = WaitForExit(pid);
  return result;
}

} // namespace Orx::Testing
