#include "tests/fakes/interactive_process.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>

#include "tests/fakes/child_command.h"

namespace Orx::Testing {

TInteractiveProcess::TInteractiveProcess(const std::string& program,
                                         const std::vector<std::string>& args,
                                         bool nonBlockingInput) {
  // Writing to a program that has gone then fails with an error, which WriteInput turns into an
  // exception, instead of killing the test process. The setting is process-wide, and an ignored
  // signal stays ignored across exec.
  std::signal(SIGPIPE, SIG_IGN);
  const TChildCommand command(program, args);
  int inPipe[2];
  if (::pipe(inPipe) != 0)
    throw std::runtime_error("pipe failed");
  Pid = ::forkpty(&Master, nullptr, nullptr, nullptr);
  if (Pid < 0)
    throw std::runtime_error("forkpty failed");
  if (Pid == 0) {
    // Raw mode is set before exec, so that the terminal doesn't turn "\n" into "\r\n" from the
    // first byte on.
    termios raw{};
    ::tcgetattr(STDOUT_FILENO, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &raw);
    ::dup2(inPipe[0], STDIN_FILENO);
    ::close(inPipe[0]);
    ::close(inPipe[1]);
    if (nonBlockingInput)
      SetNonBlocking(STDIN_FILENO);
    ::execv(command.Path(), command.Argv());
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process.
    _exit(127);
  }
  ::close(inPipe[0]);
  Input = inPipe[1];
  SetNonBlocking(Master);
}

TInteractiveProcess::~TInteractiveProcess() {
  if (Input >= 0)
    ::close(Input);
  // Finish sets Pid to -1 once it has reaped the child, so a process that later gets the same
  // number is not killed here.
  if (Pid > 0) {
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
  if (Master >= 0)
    ::close(Master);
}

void TInteractiveProcess::WriteInput(const std::string& bytes) { WriteAllTo(Input, bytes, "the program's input"); }

void TInteractiveProcess::CloseInput() {
  if (Input >= 0)
    ::close(Input);
  Input = -1;
}

bool TInteractiveProcess::ReadSome(int timeoutMs) {
  pollfd fd{Master, POLLIN, 0};
  if (::poll(&fd, 1, timeoutMs) <= 0)
    return false;
  char buffer[65536];
  const ssize_t n = ::read(Master, buffer, sizeof buffer);
  if (n <= 0)
    return false; // EIO once the program has closed the terminal
  Output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool TInteractiveProcess::ReadUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // The time left is worked out anew each round, so output that trickles in cannot stretch the
    // total wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count())))
      return done();
  }
  return true;
}

bool TInteractiveProcess::WaitForOutputEnding(const std::string& expected, int timeoutMs) {
  return ReadUntil(
      [&] {
        return Output_.size() >= expected.size() &&
               Output_.compare(Output_.size() - expected.size(), expected.size(), expected) == 0;
      },
      timeoutMs);
}

bool TInteractiveProcess::WaitForOutputSize(std::size_t count, int timeoutMs) {
  return ReadUntil([&] { return Output_.size() >= count; }, timeoutMs);
}

void TInteractiveProcess::Signal(int signal) {
  if (Pid > 0)
    ::kill(Pid, signal);
}

int TInteractiveProcess::Finish() {
  CloseInput();
  // Draining comes before waitpid because a program blocked on a full terminal would never exit.
  // The 30 seconds apply to each read, not to the whole drain.
  while (ReadSome(30000)) {
  }
  int status = 0;
  ::waitpid(Pid, &status, WUNTRACED);
  // A stopped child has not been reaped, so Pid is kept for the destructor.
  if (WIFSTOPPED(status))
    return -1; // the destructor kills it
  Pid = -1;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  // A program killed by SIGKILL, signal 9, gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace Orx::Testing
