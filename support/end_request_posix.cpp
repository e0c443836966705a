// POSIX only. The handler's side reads and sets volatile sig_atomic_t flags and calls write
// alone. The reader waits on its input and on a pipe of its own together, which the handler
// writes to: a signal that comes between the reader's look at the flags and its wait still ends
// the wait.

#include "support/end_request.h"
#include "support/input_wait_posix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Orx {
namespace {

volatile std::sig_atomic_t Waiting = 0;
volatile std::sig_atomic_t EndSignal = 0;
volatile std::sig_atomic_t WakeWriteFd = -1;
int WakeReadFd = -1;
bool WakeTried = false;
bool CutShort = false;

/// fd moved above the standard descriptors: with one of them closed at start-up, a new pipe
/// would take its number, and the program would read or write the pipe in its place.
int AboveStandardDescriptors(int fd) {
  if (fd > STDERR_FILENO)
    return fd;
  const int moved = ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

/// The pipe that wakes the reader, made once; false when there is none. Both ends are
/// non-blocking, so that neither the handler nor the reader's draining can wait on them.
bool OpenWakePipe() {
  if (WakeReadFd >= 0)
    return true;
  if (WakeTried)
    return false;
  WakeTried = true;
  int fds[2];
  if (::pipe(fds) != 0)
    return false;
  for (int& fd : fds) {
    fd = AboveStandardDescriptors(fd);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  if (fds[0] < 0 || fds[1] < 0) {
    for (int fd : fds)
      if (fd >= 0)
        ::close(fd);
    return false;
  }
  WakeReadFd = fds[0];
  WakeWriteFd = fds[1];
  return true;
}

/// Empties the wake pipe of bytes that came without an end requested, which only a program
/// that writes to descriptors it does not own can put there.
void DrainWakePipe() {
  char bytes[64];
  while (::read(WakeReadFd, bytes, sizeof bytes) > 0) {
  }
}

} // namespace

bool RequestEndWhileWaiting(int signal) {
  if (!Waiting || EndSignal != 0)
    return false;
  EndSignal = signal;
  const char wake = 1;
  const int savedErrno = errno;
  const ssize_t written = ::write(WakeWriteFd, &wake, 1); // one byte: the pipe has room for it
  static_cast<void>(written);
  errno = savedErrno;
  return true;
}

int RequestedEndSignal() { return EndSignal; }

bool InputCutShort() { return CutShort; }

void EndAsRequested() {
  const int signal = EndSignal;
  if (signal == 0)
    return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t one;
  ::sigemptyset(&one);
  ::sigaddset(&one, signal);
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  ::_exit(128 + signal); // not reached: each signal that ends the program ends it by default
}

bool WaitForInput(int fd) {
  for (;;) {
    if (EndSignal != 0) {
      CutShort = true;
      return false;
    }
    pollfd input{fd, POLLIN, 0};
    const int ready = ::poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready != 0)
      return true; // bytes, or what the read tells
    if (!OpenWakePipe()) {
      // Nothing could wake the wait: a signal ends the program at once, as during the work.
      ::poll(&input, 1, -1);
      continue;
    }
    // Nothing to read: the program waits for input. A signal from here on wakes the wait
    // through the pipe, even one that comes before the wait has begun.
    Waiting = 1;
    pollfd both[2] = {input, {WakeReadFd, POLLIN, 0}};
    const int woken = ::poll(both, 2, -1);
    Waiting = 0;
    if (woken > 0 && both[1].revents != 0 && EndSignal == 0)
      DrainWakePipe();
  }
}

} // namespace Orx
