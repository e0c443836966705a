#pragma once
// A program under test that the test talks to while it runs: standard input is a pipe the test
// writes to piece by piece, standard output a raw pseudo-terminal the test reads as it goes.
// The program leads a session of its own on that terminal, as after forkpty: no shell stands
// above it, its process group is orphaned, and the kernel discards a SIGTSTP, SIGTTIN or SIGTTOU
// that would stop it.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Orx::Testing {

class TInteractiveProcess {
public:
  /// Starts program with args (program name not included). With nonBlockingInput its standard
  /// input is non-blocking, as a program sharing the pipe may make it.
  TInteractiveProcess(const std::string& program, const std::vector<std::string>& args,
                      bool nonBlockingInput = false);
  ~TInteractiveProcess();
  TInteractiveProcess(const TInteractiveProcess&) = delete;
  TInteractiveProcess& operator=(const TInteractiveProcess&) = delete;

  /// Writes bytes to the program's standard input.
  void WriteInput(const std::string& bytes);
  /// Closes the program's standard input: the end of the input.
  void CloseInput();
  /// Reads output until everything read so far ends with expected, or until timeoutMs pass
  /// without that. Returns whether it arrived; Output() holds what was read either way.
  bool WaitForOutputEnding(const std::string& expected, int timeoutMs);
  /// Reads output until count bytes have arrived in all, or until timeoutMs pass without that.
  bool WaitForOutputSize(std::size_t count, int timeoutMs);
  /// Sends signal to the program.
  void Signal(int signal);
  /// Reads the rest of the output and waits for the program; returns its exit code, 128 plus
  /// the signal that killed it, or -1 when it stopped instead of ending (the destructor kills it).
  int Finish();

  pid_t ProcessId() const { return Pid; }
  const std::string& Output() const { return Output_; }

private:
  bool ReadSome(int timeoutMs);
  /// Reads output until done() holds or timeoutMs pass; returns whether it holds.
  bool ReadUntil(const std::function<bool()>& done, int timeoutMs);

  pid_t Pid = -1;
  int Master = -1;
  int Input = -1;
  std::string Output_;
};

} // namespace Orx::Testing
