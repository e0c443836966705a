#!/usr/bin/env python3
"""A terminal emulator judges gmk's screens: coloured input, run through gmk on a raw
pseudo-terminal with a few rule sets, must look in pyte exactly as the same bytes look when
they reach the terminal by themselves (as cat writes them, with gmk's CR LF line ends), except
inside gmk's highlights, which carry their rule's colours over the text's own pen. The
characters must be the same everywhere, the cursor must end where it ends without gmk, and the
terminal must be left outside any sequence and in its default pen.

Where the highlights are comes from pyte's reading of the input alone: every character it
draws is noted with its place in the input, the rule texts are searched in the runs of
characters that follow one another in the input with nothing between them, and a cell is
highlighted where the character shown there was drawn from inside a match.

Two real emulators, xterm.js and libvterm, judge the same corpus and more on a screen of
80 x 24 that scrolls, on a raw tty and on one with ONLCR (judges/ beside this file).

    emulator_screens_test.py FIXTURES_DIR -- [EMULATOR...] GMK    judges gmk over the corpus
    emulator_screens_test.py --judge xterm.js|libvterm [--suite corpus|edges|colours]
        [--tty raw|onlcr] [--only TEXT] [JUDGES] FIXTURES_DIR -- [EMULATOR...] GMK
                                      judges gmk on the scrolling screen (every suite by
                                      default; --only: the cases whose names hold TEXT)
    emulator_screens_test.py --self-check [JUDGES]                shows that the judges reject
                                                                  outputs with known faults
JUDGES: --xterm-headless DIR (the @xterm/headless package), --vterm-dump PROGRAM (the libvterm
dumper the build makes); each defaults to where scripts/install-deps.sh and the release build
put it.
"""

import os
import re
import sys
from dataclasses import dataclass
from typing import Optional

from judges.ptys import run_on_pty

try:
    import pyte
    from wcwidth import wcwidth
except ImportError as missing:
    sys.exit(
        f"emulator_screens_test: {missing.name} cannot be imported by {sys.executable}; "
        "bash scripts/install-deps.sh installs it (Debian package python3-pyte)"
    )

COLUMNS = 300  # wider than any line of the corpus, so that wrapping plays no part
MIN_LINES = 24


# --- The emulator ------------------------------------------------------------------------------

class JudgeScreen(pyte.Screen):
    """pyte's screen, with each drawn character's place in the input noted when `offset` is
    set, and the bright colours kept apart from bold."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.offset = None
        # id of a drawn cell -> (the cell, kept so that its id stays unique, its input offset)
        self.sources = {}
        self.drawn = []  # (offset, character) of every character drawn, in order

    def draw(self, data):
        if self.offset is None:
            super().draw(data)
            return
        for char in data:
            super().draw(char)
            width = wcwidth(char)
            if width not in (1, 2):
                continue
            line = self.buffer[self.cursor.y]
            x = self.cursor.x - 1
            if width == 2 and line[x].data != char:
                x -= 1  # the stub after a wide character
            cell = line[x]
            if cell.data == char:
                self.sources[id(cell)] = (cell, self.offset)
                self.drawn.append((self.offset, char))

    def select_graphic_rendition(self, *codes):
        # pyte 0.8 takes SGR 90-97 and 100-107 for the dark colours in bold; a terminal of today
        # shows them as the bright colours and leaves bold as it was. Read that way here, as gmk's
        # own highlight colours are among them: a return from a highlight that does not reset
        # would otherwise leave pyte's bold behind where no terminal shows it.
        pending = []

        def flush():
            if pending:
                super(JudgeScreen, self).select_graphic_rendition(*pending)
                pending.clear()

        at = 0
        while at < len(codes):
            code = codes[at]
            if code in (38, 48):  # and its arguments, which may look like bright colours
                taken = 1
                if at + 1 < len(codes):
                    taken = {5: 3, 2: 5}.get(codes[at + 1], 2)
                pending.extend(codes[at:at + taken])
                at += taken
                continue
            if 90 <= code <= 97 or 100 <= code <= 107:
                flush()
                side = "fg" if code < 100 else "bg"
                name = pyte.graphics.FG_ANSI[30 + code % 10]
                self.cursor.attrs = self.cursor.attrs._replace(**{side: "bright" + name})
            else:
                pending.append(code)
            at += 1
        if not codes:
            pending.append(0)
        flush()


@dataclass
class Terminal:
    screen: JudgeScreen
    stream: pyte.Stream

    @property
    def inside_sequence(self):
        # pyte's parser reports that it may take plain text again once a sequence has ended.
        return not self.stream._taking_plain_text


def terminal_of(data: bytes, lines: int, track=False) -> Terminal:
    screen = JudgeScreen(COLUMNS, lines)
    stream = pyte.Stream(screen)
    text = data.decode("utf-8", "replace")
    if track:
        for offset, char in enumerate(text):
            screen.offset = offset
            stream.feed(char)
        screen.offset = None
    else:
        stream.feed(text)
    return Terminal(screen, stream)


def rendition(cell):
    return cell._replace(data="")


def describe(cell):
    looks = [f"fg {cell.fg}", f"bg {cell.bg}"]
    looks += [name for name in ("bold", "italics", "underscore", "strikethrough", "reverse")
              if getattr(cell, name)]
    return f"{cell.data!r} in " + ", ".join(looks)


# --- Rules and highlights ----------------------------------------------------------------------

@dataclass(frozen=True)
class Rule:
    text: str
    fg: Optional[int]  # the SGR code of the rule's foreground, None where the rule sets none
    bg: Optional[int]
    case_sensitive: bool = False


# -l: White,LightRed; Red,Black; LightMagenta,Black; LightYellow,Black; LightGreen,Black. They
# ignore case and give way to every -t rule.
LOG_PRESETS = [
    Rule("Error", 97, 101),
    Rule("Failed", 91, 40),
    Rule("Fail", 91, 40),
    Rule("cannot", 95, 40),
    Rule("can't", 95, 40),
    Rule("not found", 95, 40),
    Rule("Warning", 93, 40),
    Rule("Success", 92, 40),
]


@dataclass(frozen=True)
class RuleSet:
    args: tuple
    rules: tuple  # from the weakest to the strongest: a later rule wins where matches overlap


RULE_SETS = [
    RuleSet(("-l",), tuple(LOG_PRESETS)),
    RuleSet(("-t", "Error"), (Rule("Error", 97, 45),)),  # White,DarkMagenta when no -c
    RuleSet(("-c", "black,yellow", "-t", "warning", "-s", "0"), (Rule("warning", 30, 103),)),
    # A case-sensitive rule over the presets, and one that sets only a background.
    RuleSet(("-l", "-s", "1", "-c", "lightcyan,darkblue", "-t", "error:",
             "-c", "none,darkgreen", "-t", "found"),
            tuple(LOG_PRESETS) + (Rule("error:", 96, 44, True), Rule("found", None, 42, True))),
]


def ascii_lower(text: str) -> str:
    return re.sub("[A-Z]", lambda m: m.group(0).lower(), text)


def highlight_of_offsets(drawn, rules):
    """Input offset -> the rule whose colours the character there gets."""
    runs = []  # (first offset, text) of each run of characters adjacent in the input
    for offset, char in drawn:
        if runs and runs[-1][0] + len(runs[-1][1]) == offset:
            runs[-1] = (runs[-1][0], runs[-1][1] + char)
        else:
            runs.append((offset, char))
    winner = {}
    for rule in rules:  # a later rule overwrites an earlier one
        wanted = rule.text if rule.case_sensitive else ascii_lower(rule.text)
        for start, text in runs:
            haystack = text if rule.case_sensitive else ascii_lower(text)
            at = haystack.find(wanted)
            while at >= 0:
                for offset in range(start + at, start + at + len(wanted)):
                    winner[offset] = rule
                at = haystack.find(wanted, at + 1)
    return winner


# --- The judge ---------------------------------------------------------------------------------

def with_terminal_line_ends(data: bytes) -> bytes:
    """What gmk makes of piped input's lines: each CR, LF or CR LF a CR LF, and one after a last
    line that has none. (Byte 26, which ends gmk's input, is in no input here.)"""
    text = re.sub(rb"\r\n|\r|\n", b"\r\n", data)
    if text and not text.endswith(b"\r\n"):
        text += b"\r\n"
    return text


def judge(reference: bytes, output: bytes, rules, limit=8):
    """What is wrong with gmk's output against the reference bytes, the text as the terminal gets
    it without gmk (an empty list when nothing is), and how many cells are highlighted."""
    lines = max(MIN_LINES, reference.count(b"\n") + 2, output.count(b"\n") + 2)
    expected = terminal_of(reference, lines, track=True)
    got = terminal_of(output, lines)
    winner = highlight_of_offsets(expected.screen.drawn, rules)
    scratch = JudgeScreen(1, 1)
    problems = []
    highlighted = 0
    for y in range(lines):
        for x in range(COLUMNS):
            want, have = expected.screen.buffer[y][x], got.screen.buffer[y][x]
            source = expected.screen.sources.get(id(want))
            rule = winner.get(source[1]) if source else None
            if rule:
                highlighted += 1
                scratch.cursor.attrs = want
                scratch.select_graphic_rendition(*[c for c in (rule.fg, rule.bg) if c is not None])
                want = scratch.cursor.attrs._replace(data=want.data)
            if want.data != have.data or rendition(want) != rendition(have):
                where = f"inside the highlight of {rule.text!r}" if rule else "outside the highlights"
                problems.append(f"row {y} column {x}, {where}: {describe(have)}, "
                                f"not {describe(want)}")
    if len(problems) > limit:
        problems[limit:] = [f"... {len(problems) - limit} more cells differ"]
    cursor, wanted = got.screen.cursor, expected.screen.cursor
    if (cursor.x, cursor.y) != (wanted.x, wanted.y):
        problems.append(f"the cursor ends at row {cursor.y} column {cursor.x}, "
                        f"not at row {wanted.y} column {wanted.x}")
    if rendition(cursor.attrs) != rendition(got.screen.default_char):
        problems.append("the pen is left in " + describe(cursor.attrs._replace(data=" ")))
    if got.inside_sequence:
        problems.append("the terminal is left inside a sequence")
    return problems, highlighted


# --- Running gmk -------------------------------------------------------------------------------

def run_on_terminal(command, data: bytes):
    """Runs the command with standard output on a raw pseudo-terminal and standard input from a
    file holding data; returns its exit code, all it wrote there and its standard error."""
    return run_on_pty(command, data, "raw")


# --- The corpus --------------------------------------------------------------------------------

# Coloured tool output made by tools, committed (regenerate.sh in the folder made them).
TOOL_FIXTURES = [
    "gcc-diagnostics.txt",
    "git-log.txt",
    "git-diff.txt",
    "git-word-diff.txt",
    "ls-long.txt",
    "grep-lines.txt",
    "grep-inside-word.txt",
]

E = "\x1b"


def repeated(piece, count):
    return piece * count


# (name, input, what gmk adds to close what the input leaves open at its end)
WRITTEN_INPUTS = [
    ("a traceback coloured as a recent Python colours it",
     f"Traceback (most recent call last):\n"
     f"  File {E}[35m\"/srv/app/main.py\"{E}[0m, line {E}[35m12{E}[0m, in {E}[35m<module>{E}[0m\n"
     f"    {E}[31mrun{E}[0m{E}[1;31m(){E}[0m\n"
     f"  File {E}[35m\"/srv/app/loader.py\"{E}[0m, line {E}[35m6{E}[0m, in {E}[35mload{E}[0m\n"
     f"    raise {E}[31mFileNotFoundError(f\"{{path}}: {E}[1;31mnot found\"{E}[0m{E}[31m){E}[0m\n"
     f"{E}[1;35mFileNotFoundError{E}[0m: {E}[35m/data/in.csv: not found{E}[0m\n"
     f"{E}[1;35mRuntimeError{E}[0m: {E}[35mcannot load, Warning: state unknown{E}[0m\n",
     ""),
    # As a diff pager colours code: a background for the whole line, a foreground for each
    # token, the rest of the line filled by erasing it in the line's background.
    ("a diff pager's lines: one background, many 256-colour foregrounds, erased to the end",
     f"{E}[38;5;39m{E}[48;2;30;40;60mloader.py:6: def load(path):{E}[0K{E}[0m\n"
     f"{E}[48;5;52m{E}[38;5;203m-{E}[38;5;231m    {E}[38;5;81mraise{E}[38;5;231m "
     f"{E}[38;5;148mValueError{E}[38;5;231m({E}[38;5;186m\"missing\"{E}[38;5;231m){E}[0K{E}[0m\n"
     f"{E}[48;5;22m{E}[38;5;114m+{E}[38;5;231m    {E}[38;5;81mraise{E}[38;5;231m "
     f"{E}[38;5;148mFileNotFoundError{E}[38;5;231m({E}[38;5;186mf\"{{path}}: not found\""
     f"{E}[38;5;231m){E}[0K{E}[0m\n"
     f"{E}[48;5;22m" + repeated(f"{E}[38;5;231mw {E}[38;5;117mx ", 20) +
     f"{E}[38;5;203mwarning{E}[38;5;231m: Failed{E}[0K{E}[0m\n",
     ""),
    ("a service log: dim times, coloured levels, italics, reverse, strike-through, a progress line",
     f"{E}[2m2024-03-02T09:30:01Z{E}[22m {E}[32mINFO {E}[39m worker-1 {E}[1mstarted{E}[22m\n"
     f"{E}[2m2024-03-02T09:30:02Z{E}[22m {E}[1;31mERROR{E}[0m worker-2 connect Failed: "
     f"{E}[4mConnection refused{E}[24m\n"
     f"{E}[2m2024-03-02T09:30:03Z{E}[22m {E}[33mWARN {E}[39m {E}[3mretry: can't reach db, "
     f"Warning 1 of 3{E}[23m\n"
     f"{E}[7m WARNING disk 91%{E}[27m {E}[9mSuccess as claimed{E}[29m error: cannot write\n"
     f"downloading 10%\rdownloading 100% {E}[92mSuccess, 12 files{E}[0m\n",
     ""),
    ("256 colours and true colours, set with ';', around and under highlights",
     f"{E}[38;5;208mbuild {E}[48;5;236mwarning: slow step{E}[49m, Error here{E}[39m plain\n"
     f"{E}[38;2;255;85;0;48;2;20;20;20mError in true colour{E}[39m, bg only: "
     f"warning{E}[0m\n"
     f"{E}[1;38;5;196;48;5;17mbold Error{E}[22m not bold Error here{E}[0m\n"
     f"{E}[1mbold warning{E}[22m, not bold warning here\n",
     ""),
    # pyte 0.8 reads no ':' in a CSI: it ends the sequence at the first ':' and shows the rest
    # as text. Each colour set in the ':' form is reset here before any highlight, where pyte
    # and a terminal that reads the ':' form agree; under such a colour pyte would show gmk's
    # return to it, written with ';', where the reference shows nothing.
    ("256 colours, true colours and underline styles in the ':' form, reset before highlights",
     f"{E}[38:5:208mcolon index{E}[0m then Error\n"
     f"{E}[38:2::255:85:0mcolon rgb{E}[0m and warning\n"
     f"{E}[4:3;58:5:9mcurly{E}[0m, then {E}[1mbold Error{E}[0m\n",
     ""),
    ("DECSC and DECRC around colour changes: after the restore the saved pen",
     f"{E}[1;31mA{E}7{E}[0;32mB Error{E}8C Error D{E}[0m\n"
     f"{E}[44m{E}7{E}[33mx warning{E}8 warning y{E}[0m\n",
     ""),
    # pyte acts neither on CSI s and CSI u (SCOSC, SCORC) nor on mode 1049 (the alternate
    # screen, saving and restoring the cursor): before each restore the text sets the pen that
    # the restore brings back, so that pyte shows what a terminal shows.
    ("CSI s and CSI u, the alternate screen, around colour changes",
     f"{E}[33m{E}[s{E}[36mcyan Error here{E}[33m{E}[u yellow Error here{E}[0m\n"
     f"{E}[35mbefore{E}[?1049h{E}[34malt Error here{E}[35m{E}[?1049l after Error here{E}[0m\n",
     ""),
    # pyte's RIS clears the screen: what is left to judge is what comes after it, in the pen it
    # resets. pyte 0.8 neither resets the pen at DECSTR (CSI ! p) nor takes the p as part of it:
    # it shows the p, and after DECSTR in coloured text it would go on in colours that a
    # terminal has reset, as gmk does. So DECSTR comes only where the pen is the default already.
    ("RIS in red underlined text, then text in the default pen; DECSTR in the default pen",
     f"{E}[4;31mred underlined Error{E}c after reset Error {E}[32mgreen warning\n"
     f"{E}[1;32mgreen{E}[0m{E}[!p Error after DECSTR\n",
     ""),
    ("a hyperlink whose address holds a rule's text",
     f"{E}[36m{E}]8;;file:///srv/Error.log{E}\\Error.log{E}]8;;{E}\\{E}[0m and "
     f"{E}]8;;https://example.org/warning{E}\\warning{E}]8;;{E}\\\n",
     ""),
    ("input that ends in its own colour, with no line end",
     f"abc {E}[31mred Error", ""),
    ("input that ends inside a CSI",
     f"abc Error {E}[3", "\x18"),
    ("input that ends inside a hyperlink's address",
     f"Error {E}[31mred {E}]8;;http://x", f"{E}\\{E}]8;;{E}\\"),
]


def corpus(fixtures_dir):
    for name in TOOL_FIXTURES:
        with open(os.path.join(fixtures_dir, name), "rb") as f:
            yield name, f.read(), b""
    for name, text, closing in WRITTEN_INPUTS:
        yield name, text.encode(), closing.encode()


def judge_gmk(fixtures_dir, command):
    failures = 0
    highlighted = {rule_set.args: 0 for rule_set in RULE_SETS}
    for name, data, closing in corpus(fixtures_dir):
        reference = with_terminal_line_ends(data) + closing
        for rule_set in RULE_SETS:
            args = list(rule_set.args)
            code, output, errors = run_on_terminal(list(command) + args, data)
            problems, cells = judge(reference, output, rule_set.rules)
            highlighted[rule_set.args] += cells
            if code != 0:
                problems.insert(0, f"exit code {code}")
            if errors:
                problems.insert(0, f"standard error: {errors!r}")
            if problems:
                failures += 1
                print(f"FAILED: {name}, gmk {' '.join(args)}")
                for problem in problems:
                    print(f"  {problem}")
                print(f"  input:  {data!r}")
                print(f"  output: {output!r}")
    for args, cells in highlighted.items():
        if cells == 0:
            failures += 1
            print(f"FAILED: gmk {' '.join(args)} highlights nothing in the whole corpus")
    runs = len(TOOL_FIXTURES) + len(WRITTEN_INPUTS)
    print(f"{runs} inputs x {len(RULE_SETS)} rule sets, {failures} failed; highlighted cells "
          "per rule set: " + ", ".join(str(cells) for cells in highlighted.values()))
    return failures == 0


# --- The judge against outputs with known faults -----------------------------------------------

def self_check():
    text = f"{E}[38;5;208;48;5;22mx Error y{E}[0K{E}[0m\n".encode()
    reference = with_terminal_line_ends(text)
    rules = (Rule("Error", 97, 45),)
    pen = f"{E}[38;5;208;48;5;22m"
    right = f"{pen}x {E}[97;45mError{pen} y{E}[0K{E}[0m\r\n"
    outputs = [
        ("right, back to the text's pen without a reset", right, True),
        ("right, back to the text's pen by a reset", right.replace(f"Error{pen}", f"Error{E}[0;38;5;208;48;5;22m"), True),
        ("not back to the text's pen", f"{pen}x {E}[97;45mError y{E}[0K{E}[0m\r\n", False),
        ("back to the default pen, not the text's", right.replace(f"Error{pen}", f"Error{E}[0m"), False),
        ("the highlight in other colours", right.replace("97;45", "97;41"), False),
        ("the highlight over a space too", right.replace(f"x {E}[97;45m", f"x{E}[97;45m "), False),
        ("no highlight", reference.decode(), False),
        ("the text altered", right.replace(" y", " z"), False),
        ("an erasure dropped", right.replace(f"{E}[0K", ""), False),
        ("the pen left in the text's colours", right.replace(f"{E}[0m\r\n", "\r\n"), False),
        ("the cursor moved up at the end", right + f"{E}[A", False),
    ]
    open_input = f"abc Error {E}[3".encode()
    open_reference = with_terminal_line_ends(open_input) + b"\x18"
    open_outputs = [
        ("right, the CSI closed", f"abc {E}[97;45mError{E}[0m {E}[3\r\n\x18", True),
        ("the CSI left open", f"abc {E}[97;45mError{E}[0m {E}[3\r\n", False),
    ]
    failures = 0
    for reference_bytes, cases in ((reference, outputs), (open_reference, open_outputs)):
        for name, output, passes in cases:
            problems, _ = judge(reference_bytes, output.encode(), rules)
            if (not problems) != passes:
                failures += 1
                print(f"FAILED: {name}: the judge {'rejects' if problems else 'accepts'} it")
                for problem in problems:
                    print(f"  {problem}")
    print(f"{len(outputs) + len(open_outputs)} outputs judged, {failures} wrongly")
    return failures == 0


def main(argv):
    if argv[1:] == ["--self-check"]:
        return 0 if self_check() else 1
    if len(argv) > 1 and argv[1].startswith("--"):  # the real emulators' options
        from judges.command_line import run_judges
        return run_judges(argv, self_check)
    if len(argv) < 4 or argv[2] != "--":
        sys.exit(__doc__)
    return 0 if judge_gmk(argv[1], argv[3:]) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
