#include "tests/fakes/terminal_job.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/fakes/child_command.h"

namespace Orx::Testing {
namespace {

/// What the shell tells the test, one fixed-size record per event: a pipe write that small
/// arrives whole.
struct TReport {
  enum TKind : int { Started, Stopped, Continued, Exited, Killed };
  int Kind;
  int Value; ///< the job's pid, the stop signal, the exit code or the killing signal
};

// A safety net only: every wait ends on an event of the job long before this.
constexpr int SilenceLimitMs = 30000;
constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();

// Everything the two child processes need, made before fork so that after it they only make
// system calls.
struct TLaunch {
  TChildCommand Command;
  std::string InputPath;
  int InputPipe = -1;   ///< the read end of a PipedInput, or -1
  int InputWriter = -1; ///< its write end, the test's alone
  std::vector<int> IgnoredSignals;
  int Slave = -1;
  int Reports = -1;
  int Release = -1; ///< read by the shell once the job has ended
  bool NonBlockingTerminal = false;
};

void SetCloseOnExec(int fd) {
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void Report(int fd, int kind, int value) {
  const TReport report{kind, value};
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void RunJob(const TLaunch& launch, int execFailure) {
  ::setpgid(0, 0);
  // A process outside the foreground group that takes the terminal gets SIGTTOU for it.
  ::signal(SIGTTOU, SIG_IGN);
  ::tcsetpgrp(launch.Slave, ::getpid());
  for (int number = 1; number < NSIG; ++number)
    ::signal(number, SIG_DFL);
  for (const int number : launch.IgnoredSignals)
    ::signal(number, SIG_IGN);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore); // SIGQUIT would dump one
  const int input =
      launch.InputPipe >= 0 ? launch.InputPipe : ::open(launch.InputPath.c_str(), O_RDONLY);
  if (input >= 0) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(launch.Slave, STDOUT_FILENO);
    ::dup2(launch.Slave, STDERR_FILENO);
    if (launch.NonBlockingTerminal)
      SetNonBlocking(STDOUT_FILENO);
    ::execv(launch.Command.Path(), launch.Command.Argv());
  }
  const int error = errno;
  while (::write(execFailure, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Keeps the session until the test lets it go, as a shell outlives its jobs: the terminal is
// not hung up under what the job left behind.
[[noreturn]] void EndShell(int release) {
  char byte = 0;
  while (::read(release, &byte, 1) < 0 && errno == EINTR) {
  }
  _exit(0);
}

// Reports the job's every change of state until it has ended.
[[noreturn]] void WatchJob(pid_t job, int reports, int release) {
  while (true) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR)
        continue;
      _exit(1);
    }
    if (WIFSTOPPED(status)) {
      Report(reports, TReport::Stopped, WSTOPSIG(status));
    } else if (WIFCONTINUED(status)) {
      Report(reports, TReport::Continued, 0);
    } else if (WIFEXITED(status)) {
      Report(reports, TReport::Exited, WEXITSTATUS(status));
      EndShell(release);
    } else if (WIFSIGNALED(status)) {
      Report(reports, TReport::Killed, WTERMSIG(status));
      EndShell(release);
    }
  }
}

[[noreturn]] void RunShell(const TLaunch& launch) {
  ::signal(SIGCHLD, SIG_DFL); // waitpid needs the children kept
  // Holding the terminal open no longer, the shell is told when the last of its users lets go
  // of it; a shell keeps the terminal open and hears nothing.
  ::signal(SIGHUP, SIG_IGN);
  // Else the job's input would not end when the test closes its end.
  if (launch.InputWriter >= 0)
    ::close(launch.InputWriter);
  ::setsid();
  ::ioctl(launch.Slave, TIOCSCTTY, 0);
  int execPipe[2];
  if (::pipe2(execPipe, O_CLOEXEC) != 0)
    _exit(1);
  const pid_t job = ::fork();
  if (job < 0)
    _exit(1);
  if (job == 0) {
    ::close(execPipe[0]);
    RunJob(launch, execPipe[1]);
  }
  // Both sides set the group, as shells do, so that it exists whichever runs first.
  ::setpgid(job, job);
  ::close(execPipe[1]);
  // The session keeps its terminal; the shell holds it open no longer, so that the terminal
  // closes once the job and whatever it left are gone.
  ::close(launch.Slave);
  if (launch.InputPipe >= 0)
    ::close(launch.InputPipe); // the job's alone: a job that has gone takes no input
  // End of file once the program runs: the pipe closes on exec. A failure arrives as errno,
  // and the job's exit code 127 tells the test.
  int error = 0;
  while (::read(execPipe[0], &error, sizeof error) < 0 && errno == EINTR) {
  }
  Report(launch.Reports, TReport::Started, job);
  WatchJob(job, launch.Reports, launch.Release);
}

} // namespace

TTerminalJob::TTerminalJob(const std::string& program, const std::vector<std::string>& args,
                           const std::string& inputPath, const std::vector<int>& ignoredSignals,
                           bool nonBlockingTerminal) {
  int slave = -1;
  if (::openpty(&Master, &slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  SetCloseOnExec(Master);
  SetCloseOnExec(slave);
  int reports[2];
  if (::pipe2(reports, O_CLOEXEC) != 0) {
    ::close(slave);
    CleanUp();
    throw std::runtime_error("pipe failed");
  }
  Reports = reports[0];
  int release[2];
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(slave);
    ::close(reports[1]);
    CleanUp();
    throw std::runtime_error("pipe failed");
  }
  Release = release[1];
  int input[2] = {-1, -1};
  if (inputPath == PipedInput) {
    if (::pipe2(input, O_CLOEXEC) != 0) {
      ::close(slave);
      ::close(reports[1]);
      ::close(release[0]);
      CleanUp();
      throw std::runtime_error("pipe failed");
    }
    Input = input[1];
    ::signal(SIGPIPE, SIG_IGN); // a job that has ended fails the write instead
  }

  const TLaunch launch{TChildCommand(program, args), inputPath, input[0], input[1],
                       ignoredSignals, slave, reports[1], release[0], nonBlockingTerminal};

  ShellPid = ::fork();
  if (ShellPid == 0) {
    ::close(Master);
    ::close(Reports);
    ::close(Release);
    RunShell(launch);
  }
  ::close(slave);
  ::close(reports[1]);
  ::close(release[0]);
  if (input[0] >= 0)
    ::close(input[0]);
  SetNonBlocking(Master);
  try {
    if (ShellPid < 0)
      throw std::runtime_error("fork failed");
    ReadUntil([this] { return JobPid > 0; }, 0);
  } catch (...) {
    CleanUp();
    throw;
  }
}

TTerminalJob::~TTerminalJob() {
  CleanUp();
}

void TTerminalJob::CleanUp() {
  if (Release >= 0)
    ::close(Release);
  Release = -1;
  if (ShellPid > 0) {
    if (State != TJobState::Ended) {
      // SIGKILL ends a stopped job too; the shell then reports it and exits.
      if (JobPid > 0) {
        ::kill(-JobPid, SIGKILL);
        ::kill(JobPid, SIGKILL);
      } else {
        ::kill(ShellPid, SIGKILL);
      }
    }
    while (::waitpid(ShellPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ShellPid = -1;
  }
  CloseTerminal();
  if (Reports >= 0)
    ::close(Reports);
  Reports = -1;
  if (Input >= 0)
    ::close(Input);
  Input = -1;
}

bool TTerminalJob::ReadUntilSize(std::size_t count) {
  ReadUntil([&] { return Output_.size() >= count || Master < 0; }, count);
  return Output_.size() >= count;
}

void TTerminalJob::Signal(int signal) {
  if (JobPid > 0)
    ::kill(-JobPid, signal);
}

void TTerminalJob::WriteInput(const std::string& bytes) { WriteAllTo(Input, bytes, "the job's input"); }

void TTerminalJob::StayBusy(int ms) const {
  if (ms > 0)
    ::poll(nullptr, 0, ms);
}

void TTerminalJob::WaitUntilStopped() {
  AwaitStop(NoLimit);
  DrainOutput();
}

void TTerminalJob::Continue() {
  Signal(SIGCONT);
  ReadUntil([this] { return State != TJobState::Stopped; }, NoLimit);
}

TJobEnd TTerminalJob::Finish() {
  AwaitEnd(NoLimit, true);
  CleanUp();
  return End;
}

TJobEnd TTerminalJob::WaitForEndUnread() {
  AwaitEnd(Output_.size(), false);
  return End;
}

void TTerminalJob::WaitForStopUnread() {
  AwaitStop(Output_.size());
}

void TTerminalJob::AwaitStop(std::size_t limit) {
  ReadUntil([this] { return State != TJobState::Running; }, limit);
  if (State == TJobState::Ended)
    throw std::runtime_error("the job ended instead of stopping");
}

void TTerminalJob::AwaitEnd(std::size_t limit, bool terminalClosed) {
  ReadUntil(
      [&] {
        if (State == TJobState::Stopped)
          throw std::runtime_error("the job stopped instead of ending");
        return State == TJobState::Ended && (!terminalClosed || Master < 0);
      },
      limit);
}

std::size_t TTerminalJob::Unread() const {
  int queued = 0;
  if (Master < 0 || ::ioctl(Master, FIONREAD, &queued) != 0)
    return 0;
  return static_cast<std::size_t>(queued);
}

void TTerminalJob::ReadUntil(const std::function<bool()>& done, std::size_t limit) {
  while (!done()) {
    pollfd fds[2];
    nfds_t count = 0;
    int outputIndex = -1, reportIndex = -1;
    if (Master >= 0 && Output_.size() < limit)
      fds[outputIndex = static_cast<int>(count++)] = {Master, POLLIN, 0};
    if (Reports >= 0)
      fds[reportIndex = static_cast<int>(count++)] = {Reports, POLLIN, 0};
    if (count == 0)
      throw std::runtime_error("the job's terminal and its shell closed before the awaited event");
    const int ready = ::poll(fds, count, SilenceLimitMs);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      throw std::runtime_error("the job gave no sign of life for 30 s");
    if (outputIndex >= 0 && fds[outputIndex].revents != 0)
      ReadOutput(limit);
    if (reportIndex >= 0 && fds[reportIndex].revents != 0)
      ReadReport();
  }
}

void TTerminalJob::ReadOutput(std::size_t limit) {
  char buffer[65536];
  const std::size_t room = std::min(sizeof buffer, limit - Output_.size());
  const ssize_t n = ::read(Master, buffer, room);
  if (n > 0)
    Output_.append(buffer, static_cast<std::size_t>(n));
  else if (n == 0 || (errno != EAGAIN && errno != EINTR))
    CloseTerminal(); // EIO once no process has the terminal open any more
}

void TTerminalJob::DrainOutput() {
  // A read that finds nothing waiting first pushes through what the other side has written,
  // so once one says EAGAIN, every byte written before is in.
  while (Master >= 0) {
    char buffer[65536];
    const ssize_t n = ::read(Master, buffer, sizeof buffer);
    if (n > 0)
      Output_.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EAGAIN)
      return;
    else if (n == 0 || errno != EINTR)
      CloseTerminal();
  }
}

void TTerminalJob::ReadReport() {
  TReport report{};
  const ssize_t n = ::read(Reports, &report, sizeof report);
  if (n < 0 && errno == EINTR)
    return;
  if (n != static_cast<ssize_t>(sizeof report)) {
    ::close(Reports); // the shell has gone
    Reports = -1;
    return;
  }
  switch (report.Kind) {
  case TReport::Started:
    JobPid = report.Value;
    break;
  case TReport::Stopped:
    State = TJobState::Stopped;
    break;
  case TReport::Continued:
    State = TJobState::Running;
    break;
  case TReport::Exited:
    State = TJobState::Ended;
    End = {report.Value, 0};
    break;
  case TReport::Killed:
    State = TJobState::Ended;
    End = {-1, report.Value};
    break;
  }
}

void TTerminalJob::CloseTerminal() {
  if (Master >= 0)
    ::close(Master);
  Master = -1;
}

} // namespace Orx::Testing
