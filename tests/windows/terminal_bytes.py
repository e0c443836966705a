#!/usr/bin/env python3
"""Runs a program with its standard output on a raw pseudo-terminal and keeps every byte it
writes there: what a terminal gets from the Linux gmk, to hold the Windows console's cells
against (vt_console_check.cpp). The terminal is raw (no OPOST, so no LF turns into CR LF on its
way), as a Windows console takes the bytes as they are written.

    terminal_bytes.py COLUMNS INPUT OUTPUT PROGRAM [ARGUMENT...]

INPUT is the file on the program's standard input (- for /dev/null). The program's exit code
is this script's.
"""

import fcntl
import os
import struct
import subprocess
import sys
import termios
import tty


def main():
    columns, input_path, output_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    command = sys.argv[4:]
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
    tty.setraw(slave)
    with open(os.devnull if input_path == "-" else input_path, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=slave, stderr=slave)
    os.close(slave)
    output = bytearray()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: every writer has closed the terminal
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    with open(output_path, "wb") as out:
        out.write(output)
    return child.wait()


if __name__ == "__main__":
    sys.exit(main())
