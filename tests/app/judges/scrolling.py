"""The judgement on a screen of 80 x 24 that scrolls, by a real emulator: what reached the
terminal from gmk must show, with the scrollback, exactly what the text shows by itself (as cat
writes it, the lines ended as gmk ends them) except in gmk's highlights, which show their
rule's colours over the text's pen there.

Which cells are highlighted is found in the judging emulator itself, so that its own reading of
widths, wrapping and cursor moves decides: the offsets of the highlighted characters come from
pyte's reading of the text alone (as the wide-screen judge finds them), the text is shown a
second time with each of those characters replaced by a placeholder of the same width, and the
cells where the two screens differ are the highlighted ones. The placeholder also names the
rule, so that a cell's expected colours are known.
"""

import functools
import re
from dataclasses import dataclass, field

from wcwidth import wcwidth

import emulator_screens_test as wide_judge
from judges.emulators import DEFAULT_STYLE, Cell, Style
from judges.ptys import through_tty

COLUMNS = 80
ROWS = 24
BOTTOM_ROW = ROWS - 1  # the cursor starts there: the first line end scrolls
MID_ROW = 10

# Rule k's placeholders, one narrow and one wide; no text here holds them.
NARROW = [chr(0x3B1 + k) for k in range(24)]
WIDE = [chr(0xAC00 + k) for k in range(24)]
PLACEHOLDER_RULE = {char: k for chars in (NARROW, WIDE) for k, char in enumerate(chars)}

LINE_END = re.compile(r"\r\n|\r|\n")
PROBLEMS_SHOWN = 8


class HarnessError(Exception):
    """The judge cannot judge a case (its inputs break an assumption of the judge)."""


# --- The reference and its placeholders ----------------------------------------------------------

def cat_input(data: bytes, mode: str) -> bytes:
    """What cat writes for the text as gmk splits it into lines: on a raw terminal each line
    ended by CR LF, as gmk ends them; on a terminal with ONLCR by LF, which the tty makes CR LF."""
    text = wide_judge.with_terminal_line_ends(data)
    return text if mode == "raw" else text.replace(b"\r\n", b"\n")


def offsets_across_lines(text: str, drawn, rule) -> set:
    """The offsets of the characters that a rule holding a line end covers: its pieces match
    runs of drawn characters that only a line end of the input (any of CR, LF, CR LF) parts."""
    joined, offsets = [], []
    previous_end = None
    for offset, char in drawn:
        if previous_end is not None and offset != previous_end:
            joined.append("\n" if LINE_END.fullmatch(text[previous_end:offset]) else "\0")
            offsets.append(None)
        joined.append(char)
        offsets.append(offset)
        previous_end = offset + 1
    haystack = "".join(joined)
    wanted = LINE_END.sub("\n", rule.text)
    if not rule.case_sensitive:
        haystack, wanted = wide_judge.ascii_lower(haystack), wide_judge.ascii_lower(wanted)
    found = set()
    at = haystack.find(wanted)
    while at >= 0:
        found.update(o for o in offsets[at:at + len(wanted)] if o is not None)
        at = haystack.find(wanted, at + 1)
    return found


def highlighted_offsets(text: str, rules) -> dict:
    """Offset in text -> index of the rule whose colours the character there gets."""
    lines = max(wide_judge.MIN_LINES, text.count("\n") + 2)
    drawn = wide_judge.terminal_of(text.encode(), lines, track=True).screen.drawn
    winner = {}
    for index, rule in enumerate(rules):  # a later rule wins where matches overlap
        if LINE_END.search(rule.text):
            offsets = offsets_across_lines(text, drawn, rule)
        else:
            offsets = wide_judge.highlight_of_offsets(drawn, [rule]).keys()
        winner.update(dict.fromkeys(offsets, index))
    return winner


def with_placeholders(text: str, winner: dict) -> str:
    chars = list(text)
    for offset, index in winner.items():
        chars[offset] = (WIDE if wcwidth(chars[offset]) == 2 else NARROW)[index]
    return "".join(chars)


@functools.lru_cache(maxsize=None)
def cached_through_tty(data: bytes, mode: str) -> bytes:
    return through_tty(data, mode)


@dataclass
class Trial:
    """One output of gmk to judge, with what the terminal shows without gmk."""
    name: str
    rules: tuple
    mode: str
    start_row: int
    reference: bytes  # what reaches the terminal from cat, and what gmk adds to close the text
    placeholders: bytes  # the same, each highlighted character replaced by its placeholder
    output: bytes  # what reached the terminal from gmk
    problems: list = field(default_factory=list)  # found before the screens: exit code, errors


def trial(name, data: bytes, closing: bytes, rules, mode, start_row, output, problems=()):
    if len(rules) > len(NARROW):
        raise HarnessError(f"{name}: more rules than placeholders")
    written = cat_input(data, mode)
    written_text = written.decode("utf-8")
    text = written_text + closing.decode("utf-8")
    if set(text) & set(PLACEHOLDER_RULE):
        raise HarnessError(f"{name}: the text holds a placeholder character")
    replaced = with_placeholders(text, highlighted_offsets(text, rules))
    if replaced[len(written_text):] != text[len(written_text):]:
        raise HarnessError(f"{name}: a highlight reaches into what gmk adds at the end")
    return Trial(name, tuple(rules), mode, start_row,
                 cached_through_tty(written, mode) + closing,
                 cached_through_tty(replaced[:len(written_text)].encode(), mode) + closing,
                 output, list(problems))


# --- The judgement ------------------------------------------------------------------------------

def rule_probe(rule) -> bytes:
    codes = ";".join(str(code) for code in (rule.fg, rule.bg) if code is not None)
    return f"\x1b[{codes}mX".encode()


def describe(cell: Cell) -> str:
    if cell.width:
        what = repr(cell.chars)
    elif cell.chars:  # xterm.js gives a combining mark that joins nothing a column of its own
        what = f"{cell.chars!r} taking a column with no width"
    else:
        what = "the second half of a wide character"
    return f"{what} in {cell.style}"


def highlighted_cells(reference, placeholders, name):
    """(row, column) -> rule index of every highlighted cell, from the two screens."""
    if (reference.scrollback, len(reference.rows)) != (placeholders.scrollback,
                                                       len(placeholders.rows)):
        raise HarnessError(f"{name}: the placeholders changed how far the text scrolls")
    found = {}
    for y, (row, other) in enumerate(zip(reference.rows, placeholders.rows)):
        for x, (cell, replaced) in enumerate(zip(row.cells, other.cells)):
            if cell.width != replaced.width or cell.style != replaced.style:
                raise HarnessError(f"{name}: the placeholders moved the text at "
                                   f"{reference.where(y)} column {x}")
            if cell.chars == replaced.chars:
                continue
            rule = PLACEHOLDER_RULE.get(replaced.chars[:1])
            if rule is None:
                raise HarnessError(f"{name}: a cell differs without a placeholder at "
                                   f"{reference.where(y)} column {x}")
            found[(y, x)] = rule
            if cell.width == 2 and x + 1 < len(row.cells) and row.cells[x + 1].width == 0:
                found[(y, x + 1)] = rule  # the second half takes the same colours
    return found


def expected_cell(cell: Cell, rule, probe: Style) -> Cell:
    """The cell in the rule's colours over the text's pen."""
    style = Style(probe.fg if rule.fg is not None else cell.style.fg,
                  probe.bg if rule.bg is not None else cell.style.bg, cell.style.attributes)
    return Cell(cell.chars, cell.width, style)


def compare(trial_, reference, placeholders, got, probes):
    """What is wrong with gmk's screen against the expected one, how many cells are highlighted
    and which rows differ."""
    highlights = highlighted_cells(reference, placeholders, trial_.name)
    problems = list(trial_.problems)
    cells = []
    bad_rows = set()
    if got.scrollback != reference.scrollback or len(got.rows) != len(reference.rows):
        problems.append(f"the screen scrolled {got.scrollback} rows into the scrollback "
                        f"and holds {len(got.rows)} rows in all, not {reference.scrollback} "
                        f"and {len(reference.rows)}")
    for y, (want_row, have_row) in enumerate(zip(reference.rows, got.rows)):
        if want_row.wrapped != have_row.wrapped:
            problems.append(f"{reference.where(y)} {'goes' if have_row.wrapped else 'does not go'}"
                            " on from the row above by wrapping, unlike the text's own")
        for x, (want, have) in enumerate(zip(want_row.cells, have_row.cells)):
            rule_index = highlights.get((y, x))
            if rule_index is not None:
                rule = trial_.rules[rule_index]
                want = expected_cell(want, rule, probes[rule])
            if want != have:
                bad_rows.add(y)
                where = (f"inside the highlight of {trial_.rules[rule_index].text!r}"
                         if rule_index is not None else "outside the highlights")
                cells.append(f"{reference.where(y)} column {x}, {where}: {describe(have)}, "
                             f"not {describe(want)}")
    if len(cells) > PROBLEMS_SHOWN:
        cells[PROBLEMS_SHOWN:] = [f"... {len(cells) - PROBLEMS_SHOWN} more cells differ"]
    problems += cells
    want_cursor = (reference.cursor[0], reference.cursor[1] + reference.scrollback)
    have_cursor = (got.cursor[0], got.cursor[1] + got.scrollback)
    if have_cursor != want_cursor:
        problems.append(f"the cursor ends at {got.where(have_cursor[1])} column {have_cursor[0]}, "
                        f"not at {reference.where(want_cursor[1])} column {want_cursor[0]}")
    if got.pen != DEFAULT_STYLE:
        problems.append(f"the pen is left in {got.pen}")
    if got.inside_sequence:
        problems.append("the terminal is left inside a sequence")
    doubled = trial_.output.count(b"\r\r\n") if trial_.mode == "onlcr" else 0
    if doubled:
        problems.append(f"{doubled} line ends reach the terminal as CR CR LF")
    return problems, len(highlights), sorted(bad_rows)


def shortened(line, most=600):
    return line if len(line) <= most else line[:most] + f"... ({len(line) - most} more)"


def rows_text(screen, rows) -> list:
    return [f"    {screen.where(y):>18} |{screen.text_of(y)}|" for y in rows]


def judge_trials(emulator, trials):
    """[(trial, problems, highlighted cells, the screens)] for each trial, from one batch of
    screens in the emulator."""
    requests, index = [], {}

    def request(columns, rows, data):
        key = (columns, rows, data)
        if key not in index:
            index[key] = len(requests)
            requests.append(key)
        return index[key]

    rules = {rule for trial_ in trials for rule in trial_.rules}
    probe_at = {rule: request(5, 1, rule_probe(rule)) for rule in rules}
    at = []
    for trial_ in trials:
        prefix = b"\r\n" * trial_.start_row
        at.append([request(COLUMNS, ROWS, prefix + data)
                   for data in (trial_.reference, trial_.placeholders, trial_.output)])
    screens = emulator.screens(requests)
    probes = {rule: screens[i].rows[0].cells[0].style for rule, i in probe_at.items()}
    results = []
    for trial_, (r, p, g) in zip(trials, at):
        problems, highlighted, bad_rows = compare(trial_, screens[r], screens[p], screens[g],
                                                  probes)
        results.append((trial_, problems, highlighted, (screens[r], screens[g], bad_rows)))
    return results


def report(emulator, results, rerun_hint=None) -> int:
    """Prints each failed trial with its differences; returns how many failed."""
    failed = 0
    for trial_, problems, _, (reference, got, bad_rows) in results:
        if not problems:
            continue
        failed += 1
        print(f"FAILED in {emulator.name}: {trial_.name}")
        for problem in problems:
            print(f"  {problem}")
        if bad_rows:
            print("  the first rows that differ, the text's own characters above gmk's:")
            for want, have in zip(rows_text(reference, bad_rows[:4]), rows_text(got, bad_rows[:4])):
                print(want)
                print(have)
        print(shortened(f"  input as the terminal gets it without gmk: {trial_.reference!r}"))
        print(shortened(f"  output: {trial_.output!r}"))
        if rerun_hint:
            print(f"  again: {rerun_hint(trial_)}")
    return failed
