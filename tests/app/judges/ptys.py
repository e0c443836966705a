"""Programs run with standard output on a pseudo-terminal, in one of two output modes, and what
reached the terminal read from the master side: "raw" passes every byte as written; "onlcr" is
a terminal's usual output processing (OPOST and ONLCR on, nothing else: every LF reaches the
terminal as CR LF), as every interactive terminal has it."""

import fcntl
import os
import struct
import subprocess
import tempfile
import termios
import tty

TTY_MODES = ("raw", "onlcr")


def set_mode(fd, mode):
    if mode == "raw":
        tty.setraw(fd)
        return
    if mode != "onlcr":
        raise ValueError(f"no tty mode {mode!r}")
    attributes = termios.tcgetattr(fd)
    output_flags = attributes[1]
    output_flags |= termios.OPOST | termios.ONLCR
    output_flags &= ~(termios.OCRNL | termios.ONOCR | termios.ONLRET | termios.OFILL
                      | termios.TABDLY | termios.NLDLY | termios.CRDLY)
    attributes[1] = output_flags
    termios.tcsetattr(fd, termios.TCSANOW, attributes)


def set_size(fd, columns, rows):
    """What a terminal emulator tells the tty of its screen, and a program asks with TIOCGWINSZ."""
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def run_on_pty(command, data: bytes, mode: str, columns=0, rows=0):
    """Runs the command with standard input from a file holding data and standard output on a
    pseudo-terminal in the mode, of columns x rows (0: a size the tty does not tell); returns its
    exit code, what reached the terminal and its standard error."""
    with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as stderr:
        stdin.write(data)
        stdin.seek(0)
        master, slave = os.openpty()
        try:
            set_mode(slave, mode)
            set_size(slave, columns, rows)
            child = subprocess.Popen(command, stdin=stdin, stdout=slave, stderr=stderr)
        finally:
            os.close(slave)
        output = bytearray()
        try:
            while True:
                try:
                    block = os.read(master, 65536)
                except OSError:  # EIO: every holder of the other side has closed it
                    break
                if not block:
                    break
                output += block
        finally:
            os.close(master)
        code = child.wait()
        stderr.seek(0)
        return code, bytes(output), stderr.read()


def through_tty(data: bytes, mode: str) -> bytes:
    """What the terminal gets when cat writes data on a pseudo-terminal in the mode."""
    code, output, errors = run_on_pty(["cat"], data, mode)
    if code != 0 or errors:
        raise RuntimeError(f"cat failed on the {mode} tty: {code}, {errors!r}")
    return output
