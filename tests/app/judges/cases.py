"""What the real emulators judge: the wide-screen judge's corpus and rule sets on a screen that
scrolls, a table of texts that meet the screen's right edge or bottom row, and a table of colour
forms after a highlight. Each runs through gmk on a raw tty and on one with ONLCR."""

import shlex
from dataclasses import dataclass

import emulator_screens_test as wide_judge
from emulator_screens_test import E, LOG_PRESETS, Rule, RuleSet
from judges.ptys import run_on_pty
from judges.scrolling import BOTTOM_ROW, COLUMNS, MID_ROW, ROWS, trial


def default_colours(text):
    return RuleSet(("-t", text), (Rule(text, 97, 45),))  # White,DarkMagenta when no -c


@dataclass(frozen=True)
class Case:
    name: str
    text: str
    rule_set: RuleSet
    closing: str = ""  # what gmk adds to close what the text leaves open


def x(count):
    """Filler that puts what follows at a column."""
    return "x" * count


LAST = COLUMNS - 1

# Each starts on the bottom row and in the middle of the screen.
EDGE_CASES = [
    Case("a highlight in the default colours over the right edge",
         x(LAST - 1) + "right tail\n", default_colours("right")),
    Case("-l's Error over the right edge",
         x(LAST - 2) + "Error at the edge\n", RuleSet(("-l",), tuple(LOG_PRESETS))),
    Case("a highlight with a foreground only over the right edge",
         x(LAST - 3) + "warning: low disk\n",
         RuleSet(("-c", "yellow", "-t", "warning"), (Rule("warning", 93, None),))),
    Case("black on yellow over the right edge",
         x(LAST - 3) + "warning: low disk\n",
         RuleSet(("-c", "black,yellow", "-t", "warning"), (Rule("warning", 30, 103),))),
    Case("a wide character that does not fit in the last column, highlighted",
         x(LAST) + "漢字 here\n", default_colours("漢字")),
    Case("a wide character in the last two columns, the highlight's second one on the next row",
         x(LAST - 1) + "名前 here\n", default_colours("名前")),
    Case("a wide character that does not fit in the last column, a highlight after it",
         x(LAST) + "漢Error here\n", default_colours("Error")),
    Case("a wide character in the last two columns, a highlight at the next row's start",
         x(LAST - 1) + "漢Error here\n", default_colours("Error")),
    Case("a combining character right after a highlight",
         "resume\u0301 as planned\n", default_colours("resume")),
    Case("a combining character on the last column, after a highlight",
         x(LAST - 5) + "resume\u0301 as planned\n", default_colours("resume")),
    Case("a combining character on a highlight that crosses the edge",
         x(LAST - 2) + "cafe\u0301 open\n", default_colours("cafe")),
    Case("a tab before a highlight that crosses the edge",
         x(66) + "\tError tail end\n", default_colours("Error")),
    Case("a tab to the last column before a highlight",
         x(LAST - 4) + "\tError tail\n", default_colours("Error")),
    Case("progress lines ended by CR, a highlight over the edge",
         x(LAST - 3) + "Error 10%\r" + x(LAST - 3) + "Error 100%\n", default_colours("Error")),
    Case("CSI C to a highlight over the edge",
         x(70) + f"{E}[6CError tail\n", default_colours("Error")),
    Case("CSI D from a full row back into a highlight over the edge",
         x(COLUMNS) + f"{E}[3DError tail\n", default_colours("Error")),
    Case("CSI G to a highlight over the edge",
         f"first Error{E}[77GError tail\n", default_colours("Error")),
    Case("CSI H to the bottom row (from any start), a highlight over its edge",
         f"top{E}[24;78HError tail\n", default_colours("Error")),
    Case("CSI H to a highlight over the edge mid-screen",
         f"top{E}[12;78HError tail\n", default_colours("Error")),
    Case("DECSC and DECRC around a highlight, the next over the edge",
         x(72) + f"{E}7Error{E}8{E}[4CError tail\n", default_colours("Error")),
    Case("a highlight that ends in the last column, text after it",
         x(LAST - 4) + "Error tail\n", default_colours("Error")),
    Case("a highlight that ends in the last column, then the line end",
         x(LAST - 4) + "Error\nnext\n", default_colours("Error")),
    Case("a highlight holding a line end",
         "a timeout\nretry b\n", default_colours("timeout\r\nretry")),
    Case("a highlight holding a line end, its first line full",
         x(COLUMNS - 7) + "timeout\nretry b\n", default_colours("timeout\r\nretry")),
    Case("a highlight in the text's own background over the edge",
         f"{E}[44m" + x(LAST - 2) + f"Error tail{E}[0m\n", default_colours("Error")),
]

# After a highlight the text must go on in its own colours, whatever form set them.
COLOUR_FORMS = [
    "38:2::255:128:0", "38:2:255:128:0", "38:5:208", "38;5;208", "38;2;255;128;0",
    "48:2::20:40:60", "48:2:20:40:60", "48:5:22", "48;5;236", "48;2;30;40;60",
    "4;58:2::255:0:0", "4:3;58:5:196", "4;58;5;196", "4;58;2;1;2;3",
    "1;38;5;196;48;2;0;0;80", "38:2:1:10:20:30", "3;73", "12", "53", "21", "6;51;60",
]
COLOUR_RULE_SETS = [
    default_colours("Error"),
    RuleSet(("-c", "none,darkgreen", "-t", "Error"), (Rule("Error", None, 42),)),
]


def colour_cases():
    for form in COLOUR_FORMS:
        for rule_set in COLOUR_RULE_SETS:
            yield Case(f"after \\e[{form}m", f"{E}[{form}mbefore Error after{E}[0m\n", rule_set), 0


def edge_cases():
    for case in EDGE_CASES:
        for start_row in (BOTTOM_ROW, MID_ROW):
            yield case, start_row


def corpus_cases(fixtures_dir):
    inputs = list(wide_judge.corpus(fixtures_dir))
    # And the tool output all at once, three screens and more, which scrolls its top rows far
    # into the scrollback.
    tools = [data for name, data, _ in inputs if name in wide_judge.TOOL_FIXTURES]
    inputs.append(("the tool output one after another", b"".join(tools), b""))
    for name, data, closing in inputs:
        for rule_set in wide_judge.RULE_SETS:
            yield Case(name, data.decode(), rule_set, closing.decode()), BOTTOM_ROW


SUITES = {"corpus": corpus_cases, "edges": lambda _: edge_cases(), "colours": lambda _: colour_cases()}


def shell_word(word):
    """The word as a shell reads it, control characters as in $'...'."""
    if not any(ord(char) < 0x20 for char in word):
        return shlex.quote(word)
    escaped = word.replace("\\", "\\\\").replace("'", "\\'")
    named = {"\r": "\\r", "\n": "\\n", "\t": "\\t", "\x1b": "\\e"}
    return "$'" + "".join(named.get(c, f"\\x{ord(c):02x}") if ord(c) < 0x20 else c
                          for c in escaped) + "'"


def trial_name(case, mode, start_row):
    args = " ".join(shell_word(arg) for arg in case.rule_set.args)
    return f"{case.name}, gmk {args}, {mode} tty, from row {start_row}"


def gmk_trials(suite, fixtures_dir, command, modes, only=None):
    """Runs gmk over the suite's cases on each tty mode; only: a text the trials' names hold."""
    trials = []
    for case, start_row in SUITES[suite](fixtures_dir):
        for mode in modes:
            name = trial_name(case, mode, start_row)
            if only and only not in name:
                continue
            data = case.text.encode()
            code, output, errors = run_on_pty(list(command) + list(case.rule_set.args), data, mode,
                                              COLUMNS, ROWS)
            problems = []
            if code != 0:
                problems.append(f"exit code {code}")
            if errors:
                problems.append(f"standard error: {errors!r}")
            trials.append(trial(name, data, case.closing.encode(), case.rule_set.rules, mode,
                                start_row, output, problems))
    return trials
