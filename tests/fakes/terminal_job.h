#pragma once
// POSIX only: a program run as a shell runs a job, so that the signals of the terminal's keys
// act on it as they do for a user, a stop signal included. Between the test and the program
// stands a process that plays the shell: it leads a session of its own on a pseudo-terminal (raw
// mode, so bytes arrive unchanged and the terminal sends no signals of its own), puts the program
// in a process group of its own in the foreground and tells the test when the job stops,
// continues or ends. A program that led its own session, as after forkpty, would be in an
// orphaned process group, whose stops the kernel discards.

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Orx::Testing {

/// How a job ended: its exit code, or the signal that killed it.
struct TJobEnd {
  int ExitCode = -1; ///< -1 when a signal killed it
  int Signal = 0;    ///< 0 when it exited
};

class TTerminalJob {
public:
  /// Starts program with args (program name not included), standard input from the file at
  /// inputPath, standard output and standard error on the terminal, and core dumps off. The
  /// ignored signals are ignored when the program starts; every other one has its default
  /// action. With nonBlockingTerminal the terminal is non-blocking, as another program sharing
  /// it may leave it. Returns once the program runs. Like a real shell, the shell outlives the
  /// job until the test is done with it, so that the session and its terminal stay.
  TTerminalJob(const std::string& program, const std::vector<std::string>& args,
               const std::string& inputPath, const std::vector<int>& ignoredSignals = {},
               bool nonBlockingTerminal = false);
  ~TTerminalJob();
  TTerminalJob(const TTerminalJob&) = delete;
  TTerminalJob& operator=(const TTerminalJob&) = delete;

  /// Reads output until count bytes have arrived in all, never more, or until the terminal
  /// has closed. Returns whether count was reached.
  bool ReadUntilSize(std::size_t count);
  /// Sends signal to the job's process group, as the terminal does for its keys.
  void Signal(int signal);
  /// Reads output until the job has stopped, then every byte it wrote before it stopped.
  /// Throws if the job ends instead.
  void WaitUntilStopped();
  /// Sends SIGCONT and reads output until the job runs again (or has ended).
  void Continue();
  /// Reads output to its end and waits for the job to end. Throws if the job stops instead.
  TJobEnd Finish();
  /// Waits for the job to end, or to stop, reading no output meanwhile: the terminal takes
  /// nothing more. Throws if it does the other, or if it gives no sign of life for long.
  TJobEnd WaitForEndUnread();
  void WaitForStopUnread();

  /// The job's process.
  pid_t Pid() const { return JobPid; }
  /// How many bytes the terminal holds that the test has not read.
  std::size_t Unread() const;
  /// Reads every byte the terminal holds, without waiting for more: after a stop, all that the
  /// job wrote before it.
  void DrainOutput();

  /// Everything read from the terminal so far.
  const std::string& Output() const { return Output_; }

private:
  enum class TJobState { Running, Stopped, Ended };

  /// Reads output (up to limit bytes in all) and the shell's reports until done() holds.
  void ReadUntil(const std::function<bool()>& done, std::size_t limit);
  /// ReadUntil the job has stopped; throws if it ends instead.
  void AwaitStop(std::size_t limit);
  /// ReadUntil the job has ended and, with terminalClosed, its terminal has closed too; throws
  /// if it stops instead.
  void AwaitEnd(std::size_t limit, bool terminalClosed);
  void ReadOutput(std::size_t limit);
  void ReadReport();
  void CloseTerminal();
  /// Kills the job if it still runs, waits for the shell and closes every descriptor.
  void CleanUp();

  pid_t ShellPid = -1;
  pid_t JobPid = -1;
  int Master = -1;
  int Reports = -1;
  int Release = -1; ///< the shell goes once this closes
  TJobState State = TJobState::Running;
  TJobEnd End;
  std::string Output_;
};

} // namespace Orx::Testing
