#!/usr/bin/env python3
"""Times gmk and its peers on the same synthetic logs, standard output on a pseudo-terminal.

    python3 bench/run.py [SIZE ...] [--runs N] [--build-dir DIR] [--gmk PATH] [--no-grep]
                         [--baseline PATH] [--unneeded-input SIZE] [--unneeded-input-only]

SIZE is a log size such as 200M or 20M (MiB; default: 200M 20M). The script builds the release
configuration with the benchmark tools in --build-dir (default build/bench) when they are missing
or out of date, installs the peers it needs (ugrep, ripgrep) with apt-get when they are missing,
generates each log once (deterministic), and then runs every command on it in turn, N rounds
(default 9, or 15 for a log under 100M, whose short runs vary more) after one warm-up round: cat, gmk, ugrep, rg and grep interleaved, so that a drift of
the machine's speed hits them all alike. Each run goes through bench/pty_run.cpp: standard output
on a raw pseudo-terminal whose other side is drained in large reads, standard input from the log.

It prints one Markdown table per size: the median wall time, the throughput, the median of the
per-round ratios to cat and to the peer that does the same work, the peak resident set and the
bytes written, and then the targets with their verdicts.

With --baseline, a second gmk (another commit's build) runs each gmk command right after this
one's, in the same rounds, so that both meet the same state of the machine: its table follows,
then the paired ratios of this gmk to the baseline.

Last come the runs whose answer needs no input (gmk -V, -h and an invalid -s) over 1 GiB of
piped input (--unneeded-input; 0 leaves them out): they answer at once and then read the rest
of the input without keeping it, so their peak memory must not grow with the input. The input is
the 1 MiB log repeated, written by this script into the pipe, so no file of that size is needed.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The rules of -l, as the peers are given them.
LOG_WORDS = ["Error", "Failed", "Fail", "cannot", "can't", "not found", "Warning", "Success"]


def Targets():
    """(description, numerator row, denominator row, limit of the paired ratio)."""
    return [
        ("`gmk -l` / `ugrep` same 8 words", "gmk -l", "ugrep 8 words", 0.8),
        ("`gmk -l` / `cat`", "gmk -l", "cat", 1.25),
        ("`gmk -s 1 -t ERROR` / `ugrep -e ERROR`", "gmk -s 1 -t ERROR", "ugrep -e ERROR", 0.8),
        ("`gmk` 50 `-t` / `gmk -l`", "gmk 50 -t", "gmk -l", 2.0),
    ]


def Commands(gmk, terms, withGrep):
    """(row label, argv, the row it is compared with) in the order they run in each round."""
    words = [arg for word in LOG_WORDS for arg in ("-e", word)]
    grepPattern = "|".join(word.lower() for word in LOG_WORDS) + "|$"
    fifty = [arg for term in terms for arg in ("-t", term)]
    commands = [
        ("cat", ["cat"], None),
        ("gmk -l", [gmk, "-l"], "ugrep 8 words"),
        ("ugrep 8 words", ["ugrep", "--color=always", "--passthru", "-i"] + words, None),
        ("rg 8 words", ["rg", "--color=always", "--passthru", "-i"] + words, None),
        ("rg 8 words, block-buffered",
         ["rg", "--color=always", "--passthru", "--block-buffered", "-i"] + words, None),
        ("gmk -s 1 -t ERROR", [gmk, "-s", "1", "-t", "ERROR"], "ugrep -e ERROR"),
        ("ugrep -e ERROR", ["ugrep", "--color=always", "--passthru", "-e", "ERROR"], None),
        ("gmk 50 -t", [gmk] + fifty, "gmk -l"),
    ]
    if withGrep:
        commands.append(("grep 8 words", ["grep", "--color=always", "-i", "-E", grepPattern],
                         None))
    return commands


# Runs that answer without the text: (row label, gmk arguments, exit code).
UNNEEDED_INPUT_RUNS = [
    ("gmk -V", ["-V"], 0),
    ("gmk -h", ["-h"], 0),
    ("gmk -s 2 -t a", ["-s", "2", "-t", "a"], 2),
]
UNNEEDED_INPUT_RSS_LIMIT_KIB = 8 * 1024


def Run(argv, **kwargs):
    return subprocess.run(argv, check=True, **kwargs)


def EnsurePackages(withGrep, withPeers=True):
    """The peers, and Google Benchmark for the micro-benchmarks that the build includes, through
    the project's installer (apt-get, as root or with sudo), only where they are missing."""
    packages = ["libbenchmark-dev"]
    for tool, package in (("ugrep", "ugrep"), ("rg", "ripgrep"), ("grep", "grep")):
        if withPeers and (tool != "grep" or withGrep) and shutil.which(tool) is None:
            packages.append(package)
    Run(["bash", os.path.join(ROOT, "scripts", "install-deps.sh")] + packages)


def EnsureBuild(buildDir):
    """Configures (once) and builds gmk and the benchmark tools in release; an up-to-date build
    takes no time. The micro-benchmarks are built along, not run: bench/gmk-micro-bench."""
    if not os.path.exists(os.path.join(buildDir, "CMakeCache.txt")):
        Run(["cmake", "-S", ROOT, "-B", buildDir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DGMK_BUILD_BENCHMARKS=ON", "-DGMK_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
    Run(["cmake", "--build", buildDir, "--target", "gmk", "gmk_gen_log", "gmk_pty_run",
         "gmk_micro_bench"], stdout=subprocess.DEVNULL)


def ParseSize(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    unit = text[-1:].upper()
    return int(text[:-1]) * units[unit] if unit in units else int(text)


def EnsureLog(buildDir, size):
    path = os.path.join(buildDir, "bench-data", "log-%s.txt" % size)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".part", "wb") as out:
            Run([os.path.join(buildDir, "bench", "gmk-gen-log"), size], stdout=out)
        os.replace(path + ".part", path)
    return path


def TimeOnce(ptyRun, log, argv):
    line = subprocess.run([ptyRun, "--stdin", log, "--"] + argv, check=True,
                          capture_output=True, text=True).stdout
    fields = dict(field.split("=", 1) for field in line.split())
    if fields["exit"] != "0":
        sys.exit("%s exited with %s" % (" ".join(argv[:3]), fields["exit"]))
    return float(fields["wall_s"]), int(fields["maxrss_kib"]), int(fields["bytes"])


def Measure(ptyRun, log, commands, runs):
    """commands: (label, argv) in the order they run in each round."""
    results = {label: {"wall": [], "rss": [], "bytes": 0} for label, _ in commands}
    for round_ in range(runs + 1):
        for label, argv in commands:
            wall, rss, written = TimeOnce(ptyRun, log, argv)
            if round_ == 0:
                continue  # warm-up: page cache, first start of each program
            entry = results[label]
            entry["wall"].append(wall)
            entry["rss"].append(rss)
            entry["bytes"] = written
        if round_ > 0:
            print("  round %d of %d done" % (round_, runs), file=sys.stderr)
    return results


def PairedRatio(results, numerator, denominator):
    pairs = zip(results[numerator]["wall"], results[denominator]["wall"])
    return statistics.median(a / b for a, b in pairs)


BASELINE = "baseline "


def IsGmkRow(label):
    return label.startswith("gmk")


def RunOrder(commands, baselineCommands):
    """Each baseline gmk command right after this gmk's own."""
    order = []
    for (label, argv, _), (_, baseArgv, _) in zip(commands, baselineCommands or commands):
        order.append((label, argv))
        if baselineCommands and IsGmkRow(label):
            order.append((BASELINE + label, baseArgv))
    return order


def BaselineView(results):
    """The results as the baseline gmk sees them: its own gmk rows, the peers' rows shared."""
    return {label: results.get(BASELINE + label, entry) for label, entry in results.items()
            if not label.startswith(BASELINE)}


def ReportAgainstBaseline(commands, results):
    print("\n| command | this gmk / baseline (paired, median) |")
    print("|---|---:|")
    for label, _, _ in commands:
        if IsGmkRow(label):
            print("| %s | %.3f |" % (label, PairedRatio(results, label, BASELINE + label)))


def Report(size, log, commands, results, runs, title):
    inputBytes = os.path.getsize(log)
    mib = 1 << 20
    print("\n### %s log (%d bytes, %d lines; medians of %d runs)%s\n" % (
        size, inputBytes, CountLines(log), runs, title))
    print("| command | median time | MiB/s | × cat | × peer | peak RSS | output |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for label, _, peer in commands:
        entry = results[label]
        wall = statistics.median(entry["wall"])
        toCat = PairedRatio(results, label, "cat")
        toPeer = "%.2f (%s)" % (PairedRatio(results, label, peer), peer) if peer else ""
        print("| %s | %.3f s | %.0f | %.2f | %s | %.1f MiB | %.1f MiB |" % (
            label, wall, inputBytes / mib / wall, toCat, toPeer, max(entry["rss"]) / 1024,
            entry["bytes"] / mib))
    print("\n| target | measured | limit | |")
    print("|---|---:|---:|---|")
    for description, numerator, denominator, limit in Targets():
        ratio = PairedRatio(results, numerator, denominator)
        print("| %s | %.2f | %.2f | %s |" % (description, ratio, limit,
                                             "met" if ratio <= limit else "MISSED"))
    peak = max(max(results[label]["rss"]) for label, argv, _ in commands if "gmk" in label)
    ratio = peak * 1024 / inputBytes
    print("| peak RSS of gmk / input size | %.2f | 3.00 | %s |" % (
        ratio, "met" if ratio <= 3 else "MISSED"))


def RunOverPipedInput(ptyRun, argv, chunk, size):
    """Runs argv with size bytes of chunk, repeated, piped into it; returns the gmk-pty-run
    fields, and whether the program stopped reading before the input's end."""
    child = subprocess.Popen([ptyRun, "--stdin", "-", "--"] + argv, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE)
    cutOff = False
    try:
        piece = memoryview(chunk)
        for _ in range(size // len(chunk)):
            child.stdin.write(piece)
        child.stdin.write(piece[:size % len(chunk)])
        child.stdin.close()
    except BrokenPipeError:
        cutOff = True
        try:
            child.stdin.close()
        except BrokenPipeError:
            pass  # what was left in the buffer cannot go anywhere
    line = child.stdout.read().decode()
    child.wait()
    return dict(field.split("=", 1) for field in line.split()), cutOff


def ReportUnneededInput(ptyRun, genLog, gmk, size):
    chunk = subprocess.run([genLog, "1M"], check=True, capture_output=True).stdout
    print("\n### Answers that need no input, over %s of piped input\n" % size)
    print("| command | time | peak RSS | output | exit | verdict |")
    print("|---|---:|---:|---:|---:|---|")
    for label, args, exitCode in UNNEEDED_INPUT_RUNS:
        fields, cutOff = RunOverPipedInput(ptyRun, [gmk] + args, chunk, ParseSize(size))
        rss = int(fields["maxrss_kib"])
        problems = []
        if cutOff:
            problems.append("input cut off")
        if fields["exit"] != str(exitCode):
            problems.append("exit code %s, not %d" % (fields["exit"], exitCode))
        if rss >= UNNEEDED_INPUT_RSS_LIMIT_KIB:
            problems.append("peak RSS not under %d MiB" % (UNNEEDED_INPUT_RSS_LIMIT_KIB // 1024))
        print("| %s | %.3f s | %.1f MiB | %s bytes | %s | %s |" % (
            label, float(fields["wall_s"]), rss / 1024, fields["bytes"], fields["exit"],
            "; ".join(problems) or "met"))


def CountLines(path):
    with open(path, "rb") as log:
        return sum(block.count(b"\n") for block in iter(lambda: log.read(1 << 20), b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sizes", nargs="*", default=["200M", "20M"])
    parser.add_argument("--runs", type=int,
                        help="rounds per log (default: 9, and 15 for logs under 100M, whose "
                        "short runs are noisier)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--gmk", help="the gmk to time (default: the one built here)")
    parser.add_argument("--no-grep", action="store_true", help="leave out grep, the slowest")
    parser.add_argument("--baseline", help="a second gmk, timed in the same rounds")
    parser.add_argument("--unneeded-input", default="1G", metavar="SIZE",
                        help="piped input for the runs that need none (default 1G; 0: no such "
                        "runs)")
    parser.add_argument("--unneeded-input-only", action="store_true",
                        help="only the runs that need no input, no log tables")
    args = parser.parse_args()
    for size in args.sizes + [args.unneeded_input]:
        ParseSize(size)  # rejects a malformed size before anything is built
    sizes = [] if args.unneeded_input_only else args.sizes

    buildDir = os.path.abspath(args.build_dir)
    EnsurePackages(not args.no_grep, withPeers=bool(sizes))
    EnsureBuild(buildDir)
    gmk = os.path.abspath(args.gmk) if args.gmk else os.path.join(buildDir, "app", "gmk")
    ptyRun = os.path.join(buildDir, "bench", "gmk-pty-run")
    genLog = os.path.join(buildDir, "bench", "gmk-gen-log")
    terms = subprocess.run([genLog, "--terms"], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    commands = Commands(gmk, terms, not args.no_grep)
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    baselineCommands = Commands(baseline, terms, not args.no_grep) if baseline else None
    print("gmk: %s; %sone warm-up round per log; %s" % (
        gmk, "baseline: %s; " % baseline if baseline else "", os.uname().release))
    for size in sizes:
        log = EnsureLog(buildDir, size)
        # On a shared machine the ratio of one round to the next spreads by a third and more;
        # the median of fewer rounds moves too much to tell a target met from one missed.
        runs = args.runs or (9 if ParseSize(size) >= 100 << 20 else 15)
        print("timing the %s log, %d rounds" % (size, runs), file=sys.stderr)
        results = Measure(ptyRun, log, RunOrder(commands, baselineCommands), runs)
        Report(size, log, commands, results, runs, "")
        if baseline:
            Report(size, log, commands, BaselineView(results), runs, ", baseline")
            ReportAgainstBaseline(commands, results)
    if ParseSize(args.unneeded_input) > 0:
        ReportUnneededInput(ptyRun, genLog, gmk, args.unneeded_input)


if __name__ == "__main__":
    main()
