"""The real emulators' judgement against outputs with known faults: each fault must be rejected by
the emulators named with it, and the right output beside it accepted by both."""

from dataclasses import dataclass

from emulator_screens_test import E, Rule
from judges.scrolling import BOTTOM_ROW, judge_trials, report, trial

BOTH = ("xterm.js", "libvterm")
MAGENTA = f"{E}[97;45m"
OFF = f"{E}[0m"
RIGHT_RULE = (Rule("right", 97, 45),)
ERROR_RULE = (Rule("Error", 97, 45),)


@dataclass(frozen=True)
class Output:
    name: str
    text: str  # gmk's input
    rules: tuple
    output: str  # what reached the terminal
    rejected_by: tuple = ()  # () for a right output, which every emulator must accept
    mode: str = "raw"
    start_row: int = BOTTOM_ROW
    closing: str = ""


def colour_outputs(form, rejected_by):
    text = f"{E}[{form}mtrue colour here{OFF}\n"
    rules = (Rule("colour", 97, 45),)
    right = f"{E}[{form}mtrue {MAGENTA}colour{OFF}{E}[{form}m here{OFF}\r\n"
    encoded = right.replace(f"{OFF}{E}[{form}m", f"{E}[0;{form.replace(':', ';').replace(';;', ';')}m")
    return [Output(f"\\e[{form}m written back as it came", text, rules, right),
            Output(f"\\e[{form}m written back in the ';' form", text, rules, encoded, rejected_by)]


OUTPUTS = [
    Output("a highlight over the bottom row's edge, the wrap taken in the default pen",
           "x" * 78 + "right tail\n", RIGHT_RULE,
           "x" * 78 + f"{MAGENTA}ri{OFF}g\b{MAGENTA}ght{OFF} tail\r\n"),
    Output("a highlight over the bottom row's edge: its background fills the scrolled row",
           "x" * 78 + "right tail\n", RIGHT_RULE,
           "x" * 78 + f"{MAGENTA}right{OFF} tail\r\n", BOTH),
    Output("the same mid-screen, where nothing scrolls", "x" * 78 + "right tail\n", RIGHT_RULE,
           "x" * 78 + f"{MAGENTA}right{OFF} tail\r\n", start_row=10),
    Output("a highlight holding a line end, the pen off at the line end",
           "a timeout\nretry b\n", (Rule("timeout\r\nretry", 97, 45),),
           f"a {MAGENTA}timeout{OFF}\r\n{MAGENTA}retry{OFF} b\r\n"),
    Output("a highlight holding a line end: its background fills the scrolled row",
           "a timeout\nretry b\n", (Rule("timeout\r\nretry", 97, 45),),
           f"a {MAGENTA}timeout\r\nretry{OFF} b\r\n", BOTH),
    Output("one CR LF a line end on an ONLCR tty", "a Error b\nnext\n", ERROR_RULE,
           f"a {MAGENTA}Error{OFF} b\r\nnext\r\n", mode="onlcr"),
    Output("CR CR LF a line end on an ONLCR tty", "a Error b\nnext\n", ERROR_RULE,
           f"a {MAGENTA}Error{OFF} b\r\r\nnext\r\r\n", BOTH, mode="onlcr"),
    Output("the highlight one cell to the left", "x Error y\n", ERROR_RULE,
           f"x{MAGENTA} Erro{OFF}r y\r\n", BOTH),
    Output("the highlight one cell to the right", "x Error y\n", ERROR_RULE,
           f"x E{MAGENTA}rror {OFF}y\r\n", BOTH),
    Output("the highlight where it belongs", "x Error y\n", ERROR_RULE,
           f"x {MAGENTA}Error{OFF} y\r\n"),
    Output("the highlight where it belongs, scrolled far into the scrollback",
           "x Error y\n" + "line\n" * 40, ERROR_RULE,
           f"x {MAGENTA}Error{OFF} y\r\n" + "line\r\n" * 40),
    Output("the highlight one cell to the right, scrolled far into the scrollback",
           "x Error y\n" + "line\n" * 40, ERROR_RULE,
           f"x E{MAGENTA}rror {OFF}y\r\n" + "line\r\n" * 40, BOTH),
    Output("a CSI closed at the end", f"abc Error {E}[3", ERROR_RULE,
           f"abc {MAGENTA}Error{OFF} {E}[3\r\n\x18", closing="\x18"),
    Output("a CSI left open at the end", f"abc Error {E}[3", ERROR_RULE,
           f"abc {MAGENTA}Error{OFF} {E}[3\r\n", BOTH, closing="\x18"),
    Output("the pen left in the highlight's colours", "x Error\n", ERROR_RULE,
           f"x {MAGENTA}Error\r\n", BOTH),
]
# xterm.js reads the field after 38:2: as the colour space and libvterm 0.1.4 reads it as red,
# so that each sees the other form re-encoded as another colour.
OUTPUTS += colour_outputs("38:2:255:128:0", ("xterm.js",))
OUTPUTS += colour_outputs("38:2::255:128:0", ("libvterm",))


def self_check(emulators) -> bool:
    wrong = 0
    for emulator in emulators:
        trials = [trial(o.name, o.text.encode(), o.closing.encode(), o.rules, o.mode, o.start_row,
                        o.output.encode()) for o in OUTPUTS]
        for output, (trial_, problems, _, screens) in zip(OUTPUTS, judge_trials(emulator, trials)):
            must_reject = emulator.name in output.rejected_by
            if output.rejected_by and not must_reject:
                continue  # a fault this emulator does not show
            if bool(problems) != must_reject:
                wrong += 1
                verdict = "rejects" if problems else "accepts"
                print(f"FAILED: {emulator.name} {verdict} {output.name!r}")
                report(emulator, [(trial_, problems, 0, screens)])
        print(f"{emulator.name}: {len(OUTPUTS)} outputs judged")
    print(f"{len(OUTPUTS) * len(emulators)} judgements by the real emulators, {wrong} wrong")
    return wrong == 0

