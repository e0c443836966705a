"""Two real terminal emulators, xterm.js (headless) and libvterm, as judges of screens: each is a
small program beside this file that reads byte strings and prints the screens they make, many in
one run. Both print the same form, read here into `Screen`s.

A style is written as "fg=COLOUR bg=COLOUR" and then the attributes that are on (bold, dim,
italic, underline=STYLE, ulcolour=COLOUR, blink, inverse, invisible, strike, overline, font=N,
as far as the emulator keeps them); a colour is "default", "palette:N" (the sixteen of SGR 30-37,
90-97...), "256:N" (SGR 38;5;N) or "rgb:R,G,B". libvterm keeps the first sixteen of the 256
colours as the palette's.
"""

import json
import os
import shutil
import subprocess
from dataclasses import dataclass
from typing import Optional

INSTALL_HINT = "bash scripts/install-deps.sh installs it"


class JudgeMissing(Exception):
    """An emulator the tests need cannot be run here; the message says how to install it."""


@dataclass(frozen=True)
class Style:
    fg: str
    bg: str
    attributes: frozenset

    @staticmethod
    def parse(text: str) -> "Style":
        fields = text.split()
        colours = dict(field.split("=", 1) for field in fields[:2])
        return Style(colours["fg"], colours["bg"], frozenset(fields[2:]))

    def __str__(self):
        return " ".join([f"fg={self.fg}", f"bg={self.bg}"] + sorted(self.attributes))


DEFAULT_STYLE = Style("default", "default", frozenset())


@dataclass(frozen=True)
class Cell:
    chars: str  # "" for an erased cell and for the second half of a wide character
    width: int  # 0 for that second half, which has the first half's style
    style: Style


ERASED = Cell("", 1, DEFAULT_STYLE)


@dataclass
class Row:
    cells: list  # `columns` cells
    wrapped: Optional[bool]  # goes on from the row above; None where the emulator does not tell


@dataclass
class Screen:
    columns: int
    scrollback: int  # rows[:scrollback] have been scrolled off the top
    rows: list
    cursor: tuple  # (column, row of the screen)
    pen: Style
    inside_sequence: Optional[bool]

    def where(self, index: int) -> str:
        """A row of `rows` named as a person finds it."""
        if index < self.scrollback:
            return f"scrollback row {index - self.scrollback}"
        return f"row {index - self.scrollback}"

    def text_of(self, index: int) -> str:
        return "".join(cell.chars or (" " if cell.width else "") for cell in self.rows[index].cells)


def shown_style(chars, width, style, cells_before):
    """The style of a cell as far as it can be seen. The second half of a wide character is
    drawn with the first (libvterm keeps no style of its own there, xterm.js the first half's);
    a cell that holds nothing shows its background alone (libvterm keeps the foreground of the
    pen that erased it as well, xterm.js does not)."""
    if width == 0 and cells_before:
        return cells_before[-1].style
    if not chars:
        return Style("default", style.bg, frozenset())
    return style


def screen_from_json(line: str) -> Screen:
    raw = json.loads(line)
    styles = [Style.parse(text) for text in raw["styles"]]
    columns = raw["columns"]
    rows = []
    for row in raw["rows"]:
        cells = []
        for chars, width, style in row["cells"]:
            cells.append(Cell(chars, width, shown_style(chars, width, styles[style], cells)))
        cells += [ERASED] * (columns - len(cells))
        rows.append(Row(cells, row["wrapped"]))
    return Screen(columns, raw["scrollback"], rows, tuple(raw["cursor"]), Style.parse(raw["pen"]),
                  raw["inside_sequence"])


class Emulator:
    name = "?"

    def command(self) -> list:
        raise NotImplementedError

    def screens(self, requests) -> list:
        """The screens of (columns, rows, bytes) requests, in their order, from one run."""
        if not requests:
            return []
        batch = bytearray()
        for columns, rows, data in requests:
            batch += f"{columns} {rows} {len(data)}\n".encode() + data
        done = subprocess.run(self.command(), input=bytes(batch), capture_output=True)
        if done.returncode != 0:
            raise RuntimeError(f"{self.name} failed (exit code {done.returncode}): "
                               f"{done.stderr.decode(errors='replace')}")
        lines = done.stdout.decode().splitlines()
        if len(lines) != len(requests):
            raise RuntimeError(f"{self.name} printed {len(lines)} screens for {len(requests)}")
        return [screen_from_json(line) for line in lines]


HERE = os.path.dirname(os.path.abspath(__file__))


class XtermJs(Emulator):
    name = "xterm.js"

    def __init__(self, module_dir: str):
        self.node = shutil.which("node") or shutil.which("nodejs")
        if not self.node:
            raise JudgeMissing(f"node is missing, which runs xterm.js: {INSTALL_HINT} "
                               "(Debian's nodejs and npm)")
        if not module_dir or not os.path.isfile(os.path.join(module_dir, "package.json")):
            raise JudgeMissing(f"xterm.js headless is not in {module_dir or '(no folder given)'}: "
                               f"{INSTALL_HINT} (@xterm/headless from the npm registry)")
        self.module_dir = module_dir

    def command(self):
        return [self.node, os.path.join(HERE, "xterm_dump.js"), self.module_dir]


class Libvterm(Emulator):
    name = "libvterm"

    def __init__(self, dumper: str):
        if not dumper or not os.access(dumper, os.X_OK):
            raise JudgeMissing(
                f"the libvterm screen dumper is not built ({dumper or 'libvterm was not found'}): "
                f"{INSTALL_HINT} (Debian's libvterm-dev); then configure the build again")
        self.dumper = dumper

    def command(self):
        return [self.dumper]
