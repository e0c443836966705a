#!/usr/bin/env python3
"""Counts how often gmk leaves a terminal in a bad way when a signal or the terminal itself gets
in the way: a measurement for one or more builds side by side, not a test (CTest never runs it).

    python3 bench/terminal_faults.py [--gmk [LABEL=]PATH ...] [--only ctrl-z|unread|nonblocking]
                                     [--stops N] [--lines N] [--tries N] [--seed N]

Each --gmk adds a build to measure (default: build/release/app/gmk); LABEL names it in the
tables. Every program starts from an argument vector, never through a shell. gmk's standard
output is a raw pseudo-terminal, and gmk runs as a shell runs a job: a process of this script
leads a session on the terminal, puts the job (gmk, and the program that feeds it where there is
one) in a process group of its own in the foreground and reports when the job stops, goes on or
ends. The group is then not orphaned, so that a stop takes effect. gmk's standard error goes to
a file of its own, so that the terminal gets only what gmk writes to standard output.

ctrl-z     Ctrl-Z inside coloured input: --lines lines (default 60000) of
           b"N \\x1b[33mword\\x1b[0m Error \\x1b[32mgreen Error text\\x1b[0m end\\n", N the line's
           number, are piped to `gmk -l`, and the terminal is read as fast as it comes. After
           a random number of output bytes (--seed) the job gets SIGTSTP; once it has stopped,
           every byte it wrote before is read, it gets SIGCONT and runs to its end.
           A stop is garbled when the screen differs from that of an undisturbed run of the same
           build, in the visible characters (a handler's bytes inside one of the text's
           sequences: a literal "m" or "33mword") or in the colours (text that comes back
           uncoloured after the continue). --stops stops per build (default 120).
unread     Signals on a terminal that nobody reads: `yes Error | gmk -l`, the terminal never
           read. About a second after the start, once gmk waits in a write to the full terminal
           (/proc/PID/syscall), gmk gets SIGTERM, SIGHUP, SIGQUIT or SIGTSTP, in turn; a signal
           has not taken effect when after 2 s gmk has neither ended nor (SIGTSTP) stopped.
           --tries tries per build (default 15). Whatever is left of the job is killed after each.
nonblocking  `seq 1000000 | gmk -t 7` on a terminal whose file description is non-blocking
           (O_NONBLOCK set on it before gmk starts, as another program sharing the terminal may
           leave it), read slowly enough that it fills again and again: the bytes that reach the
           terminal and the exit code, against what gmk writes on a blocking terminal.

The screens come from pyte (Debian: python3-pyte), installed with scripts/install-deps.sh when
it is missing; as Debian's package serves /usr/bin/python3, the script runs itself again with
that one when the Python it was started with has no pyte. pyte draws a CAN (which a terminal
shows as nothing: it cancels a sequence) as a character; here it is left out. A screen is only
built around what differs: the bytes before the first difference are the same for both runs and
end in a line end where the text has no colour or sequence open, and past the last difference
both go on with the same bytes, so that the two screens differ exactly when the cells from that
line on to two lines past the last difference differ, or the colours in force there.
"""

import argparse
import errno
import fcntl
import os
import platform
import random
import resource
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import py_deps  # noqa: E402  (beside this script, from whatever folder it is started in)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ImportPyte():
    """pyte, installed or found with the system's Python when this one has none."""
    try:
        pyte = py_deps.ImportOrInstall("pyte", "python3-pyte")
    except py_deps.NotInstalled:
        sys.exit("terminal_faults: python3-pyte is missing and could not be installed")
    if pyte is not None:
        return pyte
    system = py_deps.OtherSystemPython()
    if system:
        sys.stdout.flush()
        os.execv(system, [system, os.path.abspath(__file__)] + sys.argv[1:])
    sys.exit("terminal_faults: no pyte for %s" % sys.executable)


# ---------------------------------------------------------------------------------------------
# A job on a pseudo-terminal

# What the shell process tells this one: one record per event, small enough to arrive whole.
REPORT = struct.Struct("iii")
STARTED, STOPPED, CONTINUED, EXITED, KILLED = range(5)


def SetFlags(fd, flags):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | flags)


def Report(fd, kind, first, second=0):
    try:
        os.write(fd, REPORT.pack(kind, first, second))
    except BrokenPipeError:
        pass  # the measure is done with the job and has stopped listening


def RunStage(argv, pgid, slave, stdin, stdout, stderr):
    """In the child: joins the job's group (the first stage founds it and takes the terminal's
    foreground), gives every signal its default action and runs argv. Never returns."""
    try:
        os.setpgid(0, pgid)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # taking the foreground from outside it
        if pgid == 0:
            os.tcsetpgrp(slave, os.getpid())
        for number in range(1, signal.NSIG):
            try:
                signal.signal(number, signal.SIG_DFL)  # Python ignores SIGPIPE, for one
            except (OSError, ValueError):
                pass
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT would dump one
        if stdin is None:
            stdin = os.open(os.devnull, os.O_RDONLY)
        os.dup2(stdin, 0)
        os.dup2(stdout, 1)
        os.dup2(stderr, 2)
        os.execv(argv[0], argv)  # every other descriptor closes on exec
    finally:
        os._exit(127)


def RunShell(stages, slave, stdin, stderr, reports, release):
    """In the child: leads a session on the terminal, starts the stages as one job in the
    foreground, each one's output the next one's input, the last one's the terminal, and reports
    what the last one does until it ends; then keeps the session until told to go. Never
    returns."""
    try:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        pgid = 0
        pid = 0
        for index, argv in enumerate(stages):
            last = index == len(stages) - 1
            if not last:
                nextInput, output = os.pipe()
            else:
                nextInput, output = None, slave
            pid = os.fork()
            if pid == 0:
                RunStage(argv, pgid, slave, stdin, output, stderr)
            pgid = pgid or pid
            try:
                os.setpgid(pid, pgid)  # both sides, as shells do: whichever runs first
            except OSError:
                pass
            if stdin is not None:
                os.close(stdin)
            if not last:
                os.close(output)
            stdin = nextInput
        os.close(slave)
        Report(reports, STARTED, pid, pgid)
        # The last stage is left unreaped until the end: while it is a zombie at least, the
        # group's number is the job's and no one else's, so that killing the group kills only
        # what is left of the job.
        while True:
            info = os.waitid(os.P_PID, pid, os.WEXITED | os.WSTOPPED | os.WCONTINUED | os.WNOWAIT)
            if info.si_code == os.CLD_STOPPED:
                Report(reports, STOPPED, info.si_status)
            elif info.si_code == os.CLD_CONTINUED:
                Report(reports, CONTINUED, 0)
            elif info.si_code == os.CLD_EXITED:
                Report(reports, EXITED, info.si_status)
                break
            elif info.si_code in (os.CLD_KILLED, os.CLD_DUMPED):
                Report(reports, KILLED, info.si_status)
                break
            os.waitid(os.P_PID, pid, os.WSTOPPED | os.WCONTINUED | os.WNOHANG)  # taken
        while True:
            try:
                os.read(release, 1)
                break
            except InterruptedError:
                continue
        while True:  # the job has been killed by now: every stage
            try:
                os.waitpid(-1, 0)
            except ChildProcessError:
                break
    finally:
        os._exit(0)


class Job:
    """stages (argument vectors) as one job on a new raw pseudo-terminal; the last one's standard
    output is the terminal. With input, the first one reads it from a pipe that Pump feeds."""

    RUNNING, STOPPED, ENDED = "running", "stopped", "ended"

    def __init__(self, stages, input=None, nonBlockingTerminal=False):
        self.Output = bytearray()
        self.State = Job.RUNNING
        self.Exit = None  # ("exit", code) or ("signal", number)
        self.Pid = self.Pgid = None
        self.Input = input
        self.Sent = 0
        self.Master, slave = os.openpty()
        tty.setraw(slave)
        if nonBlockingTerminal:
            SetFlags(slave, os.O_NONBLOCK)  # on the file description that gmk will share
        self.Errors = tempfile.TemporaryFile()
        inputRead = None
        self.InputFd = None
        if input is not None:
            inputRead, self.InputFd = os.pipe()
        self.Reports, reportsWrite = os.pipe()
        releaseRead, self.Release = os.pipe()
        sys.stdout.flush()
        self.ShellPid = os.fork()
        if self.ShellPid == 0:
            for fd in (self.Master, self.Reports, self.Release, self.InputFd):
                if fd is not None:
                    os.close(fd)
            RunShell(stages, slave, inputRead, self.Errors.fileno(), reportsWrite, releaseRead)
        os.close(slave)
        os.close(reportsWrite)
        os.close(releaseRead)
        if inputRead is not None:
            os.close(inputRead)
            SetFlags(self.InputFd, os.O_NONBLOCK)
        SetFlags(self.Master, os.O_NONBLOCK)
        self.Pump(lambda: self.Pid is not None, read=False, timeout=10)

    def Pump(self, done, read=True, limit=None, timeout=None, pause=0.0, chunk=65536,
             interval=None):
        """Feeds the input, reads the terminal (unless read is false; never past limit bytes in
        all) and takes the shell's reports until done() holds; false when timeout seconds pass
        first. pause: seconds to wait after each read, for a terminal read slowly; interval: how
        often done() is asked when nothing happens, for what no descriptor tells."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while not done():
            readers, writers = [], []
            if read and self.Master is not None and (limit is None or len(self.Output) < limit):
                readers.append(self.Master)
            if self.Reports is not None:
                readers.append(self.Reports)
            if self.InputFd is not None:
                writers.append(self.InputFd)
            if not readers and not writers:
                raise RuntimeError("nothing left to wait for")
            left = None if deadline is None else max(0.0, deadline - time.monotonic())
            if interval is not None:
                left = interval if left is None else min(left, interval)
            ready, writable, _ = select.select(readers, writers, [], left)
            if not ready and not writable:
                if deadline is not None and time.monotonic() >= deadline:
                    return done()
                continue
            if self.Master in ready:
                room = chunk if limit is None else min(chunk, limit - len(self.Output))
                self.ReadOutput(room)
                if pause:
                    time.sleep(pause)
            if self.Reports in ready:
                self.ReadReport()
            if self.InputFd in writable:
                self.WriteInput()
        return True

    def ReadOutput(self, room):
        try:
            data = os.read(self.Master, room)
        except BlockingIOError:
            return False
        except OSError as error:  # EIO once no process has the terminal open any more
            if error.errno != errno.EIO:
                raise
            data = b""
        if not data:
            os.close(self.Master)
            self.Master = None
            return False
        self.Output += data
        return True

    def Drain(self):
        """After a stop: every byte the terminal holds. A read that finds nothing waiting first
        pushes through what the other side wrote, so once one says EAGAIN, all of it is in."""
        while self.Master is not None and self.ReadOutput(65536):
            pass

    def WriteInput(self):
        try:
            self.Sent += os.write(self.InputFd, memoryview(self.Input)[self.Sent:self.Sent + 65536])
        except BlockingIOError:
            return
        except BrokenPipeError:
            self.Sent = len(self.Input)
        if self.Sent >= len(self.Input):
            os.close(self.InputFd)
            self.InputFd = None

    def ReadReport(self):
        data = os.read(self.Reports, REPORT.size)
        if len(data) != REPORT.size:
            os.close(self.Reports)
            self.Reports = None
            return
        kind, first, second = REPORT.unpack(data)
        if kind == STARTED:
            self.Pid, self.Pgid = first, second
        elif kind == STOPPED:
            self.State = Job.STOPPED
        elif kind == CONTINUED:
            self.State = Job.RUNNING
        elif kind == EXITED:
            self.State, self.Exit = Job.ENDED, ("exit", first)
        elif kind == KILLED:
            self.State, self.Exit = Job.ENDED, ("signal", first)

    def Finish(self, timeout=60, pause=0.0, chunk=65536):
        """Reads the terminal to its end and waits for the job to end; false if it does not."""
        ended = self.Pump(lambda: self.Master is None and self.State == Job.ENDED,
                          timeout=timeout, pause=pause, chunk=chunk)
        self.CleanUp()
        return ended

    def ErrorText(self):
        self.Errors.seek(0)
        return self.Errors.read().decode("utf-8", "replace")

    def CleanUp(self):
        """Kills whatever is left of the job (a child that gmk left to write its last bytes
        too: it is in the job's group), lets the shell go and closes everything."""
        if self.Pgid is not None and self.ShellPid is not None:
            os.killpg(self.Pgid, signal.SIGKILL)  # the shell has not reaped gmk: still the job's
        for name in ("Release", "Reports", "InputFd", "Master"):
            fd = getattr(self, name)
            if fd is not None:
                os.close(fd)
                setattr(self, name, None)
        if self.ShellPid is not None:
            os.waitpid(self.ShellPid, 0)
            self.ShellPid = None


def ProcessState(pid):
    """The state letter in /proc/PID/stat: 'T' stopped, 'S' waiting, 'Z' ended."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return "?"


WRITE_SYSCALL = {"x86_64": 1, "aarch64": 64}.get(platform.machine())


def WaitsInAWriteToTheTerminal(pid):
    """Whether gmk waits in write(1, ...): /proc/PID/syscall names the call it waits in."""
    if ProcessState(pid) != "S" or WRITE_SYSCALL is None:
        return False
    try:
        with open("/proc/%d/syscall" % pid) as call:
            fields = call.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == str(WRITE_SYSCALL) and int(fields[1], 16) == 1


def DescribeEnd(job):
    if job.Exit is None:
        return job.State
    kind, value = job.Exit
    return "exit code %d" % value if kind == "exit" else "killed by %s" % signal.Signals(value).name


# ---------------------------------------------------------------------------------------------
# Screens

def Tolerant(action):
    """action, except that arguments it cannot take make it do nothing, as a terminal ignores a
    sequence it cannot make sense of, instead of stopping pyte's parser for good."""
    def act(*args, **kwargs):
        try:
            return action(*args, **kwargs)
        except (TypeError, ValueError, IndexError, KeyError):
            return None
    return act


class Screen:
    """A pyte screen that, like a terminal, shows nothing for a CAN and ignores what it cannot
    make sense of (a CSI whose final byte a signal's bytes made "X" gets two parameters)."""

    def __init__(self, pyte, columns, lines):
        class CanlessScreen(pyte.Screen):
            def draw(self, data):
                data = data.replace("\x18", "")
                if data:
                    super().draw(data)
        for table in (pyte.Stream.basic, pyte.Stream.escape, pyte.Stream.sharp, pyte.Stream.csi):
            for name in set(table.values()):
                setattr(CanlessScreen, name, Tolerant(getattr(CanlessScreen, name)))
        self.Screen = CanlessScreen(columns, lines)
        self.Stream = pyte.ByteStream(self.Screen)

    def Feed(self, data):
        self.Stream.feed(bytes(data))

    def Cells(self):
        screen = self.Screen
        return [[screen.buffer[y][x] for x in range(screen.columns)] for y in range(screen.lines)]

    def Pen(self):
        return self.Screen.cursor.attrs


def CommonPrefix(a, b):
    size = min(len(a), len(b))
    low, high = 0, size  # the longest equal beginning, found by halves on slices compared in C
    while low < high:
        middle = (low + high + 1) // 2
        if a[:middle] == b[:middle]:
            low = middle
        else:
            high = middle - 1
    return low


def CommonSuffix(a, b, prefix):
    size = min(len(a), len(b)) - prefix
    low, high = 0, size
    while low < high:
        middle = (low + high + 1) // 2
        if a[len(a) - middle:] == b[len(b) - middle:]:
            low = middle
        else:
            high = middle - 1
    return low


def Judge(pyte, output, undisturbed):
    """None when output shows on a terminal as undisturbed does; else "characters" (the visible
    text differs) or "colours" (only the colours or attributes do)."""
    output, undisturbed = bytes(output), bytes(undisturbed)
    if output == undisturbed:
        return None
    prefix = CommonPrefix(output, undisturbed)
    suffix = CommonSuffix(output, undisturbed, prefix)
    begin = undisturbed.rfind(b"\n", 0, prefix) + 1  # the same in both
    tail = output[len(output) - suffix:]
    more = 0
    for _ in range(2):
        at = tail.find(b"\n", more)
        more = len(tail) if at < 0 else at + 1
    windows = [text[begin:len(text) - suffix + more] for text in (output, undisturbed)]
    lines = max(window.count(b"\n") for window in windows) + 2
    columns = max(len(line) for window in windows for line in window.split(b"\n")) + 8
    screens = []
    for window in windows:
        screen = Screen(pyte, columns, lines)
        screen.Feed(window)
        screens.append(screen)
    cells = [screen.Cells() for screen in screens]
    if cells[0] == cells[1] and screens[0].Pen() == screens[1].Pen():
        return None
    text = [[[cell.data for cell in row] for row in rows] for rows in cells]
    return "characters" if text[0] != text[1] else "colours"


# ---------------------------------------------------------------------------------------------
# The measures

def ColouredLines(count):
    return b"".join(b"%d \x1b[33mword\x1b[0m Error \x1b[32mgreen Error text\x1b[0m end\n" % number
                    for number in range(1, count + 1))


def RunUndisturbed(stages, input=None):
    job = Job(stages, input)
    if not job.Finish():
        sys.exit("FAILED: %s did not end" % " ".join(stages[-1]))
    if job.Exit != ("exit", 0):
        sys.exit("FAILED: %s: %s, %s" % (" ".join(stages[-1]), DescribeEnd(job), job.ErrorText()))
    return bytes(job.Output)


def MeasureCtrlZ(pyte, gmk, lines, stops, rng):
    """Returns the counts of the ctrl-z measure for one build."""
    stages = [[gmk, "-l"]]
    input = ColouredLines(lines)
    undisturbed = RunUndisturbed(stages, input)
    counts = {"stops": 0, "garbled": 0, "characters": 0, "colours": 0, "no stop": 0,
              "bad end": 0, "output bytes": len(undisturbed)}
    examples = []
    for _ in range(stops):
        moment = rng.randrange(1, len(undisturbed))
        job = Job(stages, input)
        try:
            job.Pump(lambda: len(job.Output) >= moment or job.State == Job.ENDED, limit=moment,
                     timeout=60)
            os.killpg(job.Pgid, signal.SIGTSTP)
            if not job.Pump(lambda: job.State != Job.RUNNING, timeout=5) or \
                    job.State != Job.STOPPED:
                counts["no stop"] += 1
                continue
            job.Drain()
            os.killpg(job.Pgid, signal.SIGCONT)
            job.Pump(lambda: job.State != Job.STOPPED, timeout=10)
            if not job.Finish() or job.Exit != ("exit", 0):
                counts["bad end"] += 1
                continue
        finally:
            job.CleanUp()
        counts["stops"] += 1
        verdict = Judge(pyte, job.Output, undisturbed)
        if verdict is not None:
            counts["garbled"] += 1
            counts[verdict] += 1
            if len(examples) < 3:
                prefix = CommonPrefix(job.Output, undisturbed)
                examples.append("after %d bytes (%s): %r" % (
                    moment, verdict, bytes(job.Output[max(0, prefix - 30):prefix + 40])))
    return counts, examples


UNREAD_SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGTSTP]


def MeasureUnread(gmk, tries):
    """Returns the counts of the unread measure for one build."""
    yes = shutil.which("yes")
    counts = {"tries": 0, "no effect": 0, "not blocked": 0}
    results = []
    for attempt in range(tries):
        sent = UNREAD_SIGNALS[attempt % len(UNREAD_SIGNALS)]
        job = Job([[yes, "Error"], [gmk, "-l"]])
        try:
            time.sleep(1.0)  # a measurement, not a test: the terminal has long been full by then
            blocked = job.Pump(lambda: WaitsInAWriteToTheTerminal(job.Pid) or
                               job.State != Job.RUNNING, read=False, timeout=10,
                               interval=0.01) and job.State == Job.RUNNING
            if not blocked:
                counts["not blocked"] += 1
                results.append("%s: gmk never waited in a write (%s)" % (sent.name,
                                                                          DescribeEnd(job)))
                continue
            os.kill(job.Pid, sent)
            start = time.monotonic()
            wanted = Job.STOPPED if sent == signal.SIGTSTP else Job.ENDED
            job.Pump(lambda: job.State != Job.RUNNING, read=False, timeout=2.0)
            took = time.monotonic() - start
            stat = ProcessState(job.Pid)
            counts["tries"] += 1
            if job.State != wanted:
                counts["no effect"] += 1
                results.append("%s: still %s after 2 s (state %s)" % (sent.name,
                                                                       DescribeEnd(job), stat))
            else:
                results.append("%s: %s within %.0f ms (state %s)" % (
                    sent.name, DescribeEnd(job), took * 1000, stat))
        finally:
            job.CleanUp()
    return counts, results


def MeasureNonBlocking(gmk):
    """Returns the counts of the nonblocking measure for one build."""
    stages = [[shutil.which("seq"), "1000000"], [gmk, "-t", "7"]]
    expected = RunUndisturbed(stages)
    job = Job(stages, nonBlockingTerminal=True)
    # 16 KiB reads 5 ms apart: about 3 MB/s, far less than gmk writes, so the terminal fills.
    ended = job.Finish(timeout=120, pause=0.005, chunk=16384)
    same = CommonPrefix(job.Output, expected)
    return {"bytes": len(job.Output), "expected": len(expected), "same": same,
            "after": bytes(job.Output[same:same + 120]),
            "exit": DescribeEnd(job) if ended else "did not end",
            "errors": job.ErrorText().strip()}


# ---------------------------------------------------------------------------------------------

def ParseGmk(text):
    label, _, path = text.rpartition("=")
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        sys.exit("terminal_faults: %s is not an executable" % path)
    return label or path, path


def Main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gmk", action="append", type=ParseGmk,
                        help="[LABEL=]PATH of a build to measure; may come again")
    parser.add_argument("--only", choices=["ctrl-z", "unread", "nonblocking"])
    parser.add_argument("--stops", type=int, default=120)
    parser.add_argument("--lines", type=int, default=60000)
    parser.add_argument("--tries", type=int, default=15)
    parser.add_argument("--seed", type=int, default=20240611)
    args = parser.parse_args()
    builds = args.gmk or [ParseGmk(os.path.join(ROOT, "build", "release", "app", "gmk"))]
    pyte = ImportPyte() if args.only in (None, "ctrl-z") else None
    print("machine: %s, %d cores; seed %d" % (platform.machine(), os.cpu_count(), args.seed))

    if args.only in (None, "ctrl-z"):
        print("\n## Ctrl-Z inside coloured input: %d lines through gmk -l, %d stops\n" % (
            args.lines, args.stops))
        print("| build | stops | garbled | in the characters | in the colours only "
              "| did not stop | bad end | output bytes |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        notes = []
        for label, path in builds:
            counts, examples = MeasureCtrlZ(pyte, path, args.lines, args.stops,
                                            random.Random(args.seed))
            print("| %s | %d | %d | %d | %d | %d | %d | %d |" % (
                label, counts["stops"], counts["garbled"], counts["characters"],
                counts["colours"], counts["no stop"], counts["bad end"], counts["output bytes"]),
                flush=True)
            notes += ["%s, %s" % (label, example) for example in examples]
        for note in notes:
            print("- " + note)

    if args.only in (None, "unread"):
        print("\n## Signals on a terminal that nobody reads: yes Error | gmk -l, %d tries\n" %
              args.tries)
        print("| build | tries | no effect within 2 s | never waited in a write |")
        print("|---|---:|---:|---:|")
        details = []
        for label, path in builds:
            counts, results = MeasureUnread(path, args.tries)
            print("| %s | %d | %d | %d |" % (label, counts["tries"], counts["no effect"],
                                           counts["not blocked"]), flush=True)
            details.append("%s: %s" % (label, "; ".join(results)))
        for detail in details:
            print("- " + detail)

    if args.only in (None, "nonblocking"):
        print("\n## A non-blocking terminal, read slowly: seq 1000000 | gmk -t 7\n")
        print("| build | bytes on the terminal | of them the blocking run's first | "
              "on a blocking terminal | lost | end | standard error |")
        print("|---|---:|---:|---:|---:|---|---|")
        notes = []
        for label, path in builds:
            result = MeasureNonBlocking(path)
            print("| %s | %d | %d | %d | %d | %s | %s |" % (
                label, result["bytes"], result["same"], result["expected"],
                result["expected"] - result["same"], result["exit"],
                result["errors"].replace("\n", " ") or "-"), flush=True)
            if result["same"] < result["bytes"]:
                notes.append("%s: after the blocking run's first %d bytes: %r" % (
                    label, result["same"], result["after"]))
        for note in notes:
            print("- " + note)


if __name__ == "__main__":
    Main()
