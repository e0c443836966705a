"""The real emulators' part of emulator_screens_test.py's command line (its docstring has it)."""

import argparse
import os
import shlex
import sys

from judges.emulators import JudgeMissing, Libvterm, XtermJs
from judges.ptys import TTY_MODES
from judges.scrolling import HarnessError

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
DEFAULT_XTERM = os.path.join(SOURCE_ROOT, "build", "emulators", "node_modules", "@xterm",
                             "headless")
DEFAULT_VTERM = os.path.join(SOURCE_ROOT, "build", "release", "tests", "app", "vterm_dump")
SUITE_NAMES = ("corpus", "edges", "colours")


def parse(argv):
    options, command = argv[1:], []
    if "--" in options:
        at = options.index("--")
        options, command = options[:at], options[at + 1:]
    parser = argparse.ArgumentParser(prog=os.path.basename(argv[0]))
    parser.add_argument("--self-check", action="store_true")
    parser.add_argument("--judge", choices=("xterm.js", "libvterm"))
    parser.add_argument("--suite", choices=SUITE_NAMES, action="append")
    parser.add_argument("--tty", choices=TTY_MODES, action="append")
    parser.add_argument("--only")
    parser.add_argument("--xterm-headless", default=DEFAULT_XTERM)
    parser.add_argument("--vterm-dump", default=DEFAULT_VTERM)
    parser.add_argument("fixtures", nargs="?")
    args = parser.parse_args(options)
    if args.judge and (not args.fixtures or not command):
        parser.error("--judge needs FIXTURES_DIR -- GMK")
    return args, command


def emulator(name, args):
    return XtermJs(args.xterm_headless) if name == "xterm.js" else Libvterm(args.vterm_dump)


def rerun_hint(args, command, suite):
    def hint(trial_):
        words = [sys.executable, sys.argv[0], "--judge", args.judge, "--suite", suite,
                 "--tty", trial_.mode, "--only", trial_.name,
                 "--xterm-headless", args.xterm_headless, "--vterm-dump", args.vterm_dump,
                 args.fixtures, "--"] + list(command)
        return " ".join(shlex.quote(word) for word in words)
    return hint


def judge_gmk(args, command):
    from judges.cases import gmk_trials
    from judges.scrolling import judge_trials, report
    judge = emulator(args.judge, args)
    modes = args.tty or list(TTY_MODES)
    failed = judged = 0
    for suite in args.suite or SUITE_NAMES:
        results = judge_trials(judge, gmk_trials(suite, args.fixtures, command, modes, args.only))
        if suite != "corpus":  # every case of these tables has a highlight
            for trial_, problems, cells, _ in results:
                if cells == 0:
                    problems.append("no cell is highlighted")
        suite_failed = report(judge, results, rerun_hint(args, command, suite))
        print(f"{suite}: {len(results)} outputs judged by {judge.name}, {suite_failed} failed, "
              f"{sum(cells for _, _, cells, _ in results)} cells highlighted")
        failed += suite_failed
        judged += len(results)
    if judged == 0:
        print("no case matched")
        return 1
    print(f"{judged - failed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def run_judges(argv, wide_self_check):
    args, command = parse(argv)
    try:
        if args.judge:
            return judge_gmk(args, command)
        from judges.self_check import self_check
        passed = wide_self_check()
        passed = self_check([emulator(name, args) for name in ("xterm.js", "libvterm")]) and passed
        return 0 if passed else 1
    except (JudgeMissing, HarnessError) as error:
        print(f"emulator_screens_test: {error}", file=sys.stderr)
        return 1
