#!/usr/bin/env python3
"""Times gmk and its peers on the same synthetic logs, standard output on a pseudo-terminal.

    python3 bench/run.py [SIZE ...] [--runs N] [--build-dir DIR] [--gmk PATH] [--no-grep]
                         [--baseline PATH] [--[no-]instructions] [--instructions-size SIZE]
                         [--unneeded-input SIZE] [--unneeded-input-only | --instructions-only]
    python3 bench/run.py [--terms-sweep] [--dense-sweep] [--sweep-size SIZE] [--sweep-runs N]
                         [--sweep-counts N,N,...] [--sweep-output PREFIX]
                         [--dense-counts N,N,...] [--dense-output PREFIX]
                         [--memory [--memory-scale full|small]]
                         [--build-dir DIR] [--gmk PATH] [--baseline PATH]
    python3 bench/run.py --quick [--gmk PATH] [--baseline PATH]
    python3 bench/run.py --plot-from JSON

SIZE is a log size such as 200M or 20M (MiB; default: 200M 20M). The script builds the release
configuration with the benchmark tools in --build-dir (default build/bench) when they are missing
or out of date, installs the peers it needs (ugrep, ripgrep) with apt-get when they are missing,
generates each log once (deterministic), and then runs every command on it in turn, N rounds
(default 9, or 15 for a log under 100M, whose short runs vary more) after one warm-up round: cat, gmk, ugrep, rg and grep interleaved, so that a drift of
the machine's speed hits them all alike. Each run goes through bench/pty_run.cpp: standard output
on a raw pseudo-terminal whose other side is drained in large reads, standard input from the log.

It prints one Markdown table per size: the median wall time, the median CPU time (user + system,
and user alone) beside it, the throughput, the median of the per-round ratios to cat and to the
peer that does the same work, the peak resident set and the bytes written, and then the targets
with their verdicts.

Every run must exit with 0 (a run that needs no input, below, with its own code), and write what
it is known to write: cat the input's bytes, gmk in a sweep the bytes captured from it first, and
any command the same bytes in every round as in the warm-up round. Otherwise the script stops
with "FAILED:" and the command, and exits with 1: a run that went wrong gives no figure.

With --baseline, a second gmk (another commit's build) runs each gmk command right after this
one's, in the same rounds, so that both meet the same state of the machine: its table follows,
then the paired ratios of this gmk to the baseline, of the wall time, of the CPU time and of the
user time.

--instructions (the default when valgrind is installed; --no-instructions leaves it out) then
counts the instructions that each of gmk -l, gmk -t ERROR, gmk -s 1 -t ERROR, gmk with the first
8 and the first 50 terms of the terms sweep and gmk with the 50 -t values of the tables executes
on the first 10 MiB of the log (--instructions-size), cut at a line end: gmk-gen-log 10M, as the
generator's lines do not depend on the size it is asked for. Each runs once under valgrind
--tool=callgrind, standard output on the pseudo-terminal through gmk-pty-run, callgrind's profile
and valgrind's messages in a temporary folder; the figure is the total Ir of gmk's own process
(valgrind runs in gmk's place and does not follow children, so gmk-pty-run is not counted), per
input byte, with one decimal, for this gmk and the baseline side by side. It is the same from one
run to the next. The run must write exactly what gmk writes without valgrind.
--instructions-only runs that alone.

Then come the runs whose answer needs no input (gmk -V, -h and an invalid -s) over 1 GiB of
piped input (--unneeded-input; 0 leaves them out): they answer at once and then read the rest
of the input without keeping it, so their peak memory must not grow with the input. The input is
the 1 MiB log repeated, written by this script into the pipe, so no file of that size is needed.

--terms-sweep times one log (--sweep-size, default 100M) with more and more search terms
(--sweep-counts, default 1,8,50,200,1000,5000), --sweep-runs rounds per count (default 5) after
a warm-up round. The terms are gmk-gen-log --sweep-terms's: half of them in the log, 3 to 40
bytes, some UTF-8, each case-sensitive or not; a shorter list is the start of a longer one. gmk
gets -c COLOURS -s 1|0 -t=TEXT per term (colours in turn, each term's own case rule); ugrep and
rg (--block-buffered) get --color=always --passthru -F -i -f with the same terms, one a line, as
neither takes a case rule per pattern. gmk's output is first captured once (gmk-pty-run --save),
so that each round also times cat of exactly those bytes: what the terminal alone costs for
them. A round runs cat of the input, cat of gmk's output, gmk, the baseline gmk (--baseline,
right after this one), ugrep and rg. The table shows per count gmk's wall, CPU and user time,
the paired ratios of gmk to cat of its own output and to cat of the input, the peers' ratios to
cat, gmk's peak RSS and output (and the baseline's figures, with the paired ratios of gmk to it
of the wall and of the CPU time); a second table gives every command's median wall, CPU and user
time; then come the targets with their verdicts. The results go to PREFIX.json and a plot of
time × cat over the number of terms (log scales) to PREFIX.png (--sweep-output, default
docs/terms-sweep). --plot-from JSON only redraws the plot of saved results. The plot needs
matplotlib: when it is missing, Debian's python3-matplotlib is installed, and when that does
not serve the Python running this script (a pyenv shim, a venv), /usr/bin/python3 draws the
plot.

--dense-sweep does the same on the same log (--sweep-size, --sweep-runs) with terms that match
nearly everywhere: the N most frequent tokens of the log itself (--dense-counts, default
1000,5000), so that the output is about twice the input. The log is cut into tokens at every
byte that is ASCII whitespace (space, tab, LF, CR, VT, FF) or ASCII punctuation other than '.',
'-' and '_' (so db.pool, worker-12, 10.143.239.140 and 00.033 stay whole); tokens shorter than 4
bytes are left out, as those (digits, "in", "ms") match inside most words and the output would
be mostly colour sequences. The tokens are ordered by their number of occurrences, most first,
and tokens that occur equally often by their bytes, so a shorter list is the start of a longer
one; a 100 MiB log takes a few seconds. Every term is case-sensitive (-s 1 for gmk, -F -f
without -i for ugrep and rg), as each is exactly what the log holds. The floor is again cat of
gmk's own output; the table also gives gmk's output against the input and says how often the
N-th token occurs. The results go to PREFIX.json and PREFIX.png (--dense-output, default
docs/dense-sweep).

--memory runs gmk -l (one run each, this gmk and then the baseline) on 1 GiB of log lines, on 3
lines of 100 MiB, on 1 GiB of one JSON-like line without a line end and on a 200 MiB line with
its address space limited to 300000 KiB (ulimit -v, set by sh for gmk alone, which then becomes
gmk), gmk -t $'ERROR\r\nat' (a rule that holds a line end, which gmk streams like any other,
keeping back only what a match may still cover) on the 20 MiB log file and on 1 GiB of log
lines, and gmk with the 5000 sweep terms on 100 MiB of log lines. The piped inputs are pieces
(the 1 MiB log, that log as one line, or its lines as JSON-like records) written into the pipe
by this script, so no file of their size is needed.
It reports gmk's peak RSS, wall time, throughput and CPU time, and whether it exited with 0 and
wrote all of its output: what a piped input makes gmk write is worked out from its output for
three small texts of the same pieces (one piece, two pieces, two lines) and checked on a fourth;
for the file, the rule matches nowhere, so every LF becomes CR LF. A run that fails so stops the
script after the table, except the run under the limit, whose exit code and end of output are
only reported. --memory-scale small divides every size by 64 (a few seconds in all).

--quick runs every mode at small sizes, as a smoke test in under a minute: the tables on a 5M
log with 2 rounds and no grep, the instructions on 1M, the runs that need no input over 64M,
both sweeps on the 5M log with 1 round (1, 8 and 50 terms; 100 and 1000 tokens), their results
under DIR/quick/, and --memory-scale small.

Each mode prints how long it took to standard error.
"""

import argparse
import collections
import filecmp
import json
import operator
import os
import shutil
import statistics
import string
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import py_deps  # noqa: E402  (beside this script, from whatever folder it is started in)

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


def EnsureBuild(buildDir, withGmk=True):
    """Configures (once) and builds gmk and the benchmark tools in release; an up-to-date build
    takes no time. The micro-benchmarks are built along, not run: bench/gmk-micro-bench. Without
    withGmk (a gmk given from elsewhere) only the tools are built, which need nothing of the
    engine, so a tree whose engine does not build can still time another gmk."""
    if not os.path.exists(os.path.join(buildDir, "CMakeCache.txt")):
        Run(["cmake", "-S", ROOT, "-B", buildDir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             "-DGMK_BUILD_BENCHMARKS=ON", "-DGMK_BUILD_TESTS=OFF"], stdout=subprocess.DEVNULL)
    targets = ["gmk_gen_log", "gmk_pty_run"]
    if withGmk:
        targets += ["gmk", "gmk_micro_bench"]
    Run(["cmake", "--build", buildDir, "--target"] + targets, stdout=subprocess.DEVNULL)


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


# One run as gmk-pty-run reports it: seconds, peak resident set in KiB, bytes written, exit code.
Sample = collections.namedtuple("Sample", "wall user sys cpu rss bytes exit")


def Fail(message):
    """Stops the script: a run that went wrong must not end up in a table as a figure."""
    sys.exit("bench/run.py: FAILED: " + message)


def Describe(argv):
    shown = [arg if len(arg) <= 40 else arg[:37] + "..." for arg in argv[:6]]
    return " ".join(shown) + (" ... (%d arguments)" % len(argv) if len(argv) > 6 else "")


def ParseReport(line):
    fields = dict(field.split("=", 1) for field in line.split())
    return Sample(float(fields["wall_s"]), float(fields["user_s"]), float(fields["sys_s"]),
                  float(fields["cpu_s"]), int(fields["maxrss_kib"]), int(fields["bytes"]),
                  int(fields["exit"]))


def CheckSample(argv, sample, exitCode=0, expectedBytes=None):
    """Fails on another exit code than exitCode, or on an output of another size than
    expectedBytes where that is known."""
    if sample.exit != exitCode:
        Fail("%s exited with %d, not %d, after writing %d bytes" % (
            Describe(argv), sample.exit, exitCode, sample.bytes))
    if expectedBytes is not None and sample.bytes != expectedBytes:
        Fail("%s wrote %d bytes, not the %d expected (%s)" % (
            Describe(argv), sample.bytes, expectedBytes,
            "short" if sample.bytes < expectedBytes else "too many"))


def PtyRunArgv(ptyRun, stdin, argv, save):
    """gmk-pty-run's argument vector that runs argv with standard input from stdin (a file, or
    "-" for gmk-pty-run's own) and, with save, also stores the output in that file."""
    return [ptyRun, "--stdin", stdin] + (["--save", save] if save else []) + ["--"] + argv


def PtyRunSample(argv, returnCode, report, errors=None):
    """The Sample in gmk-pty-run's report line; stops the script when gmk-pty-run itself failed
    (errors: what it wrote to standard error, when that was captured)."""
    if returnCode != 0 or not report.startswith("wall_s="):
        Fail("gmk-pty-run could not run %s%s" % (
            Describe(argv), "" if errors is None else ": " + errors.strip()))
    return ParseReport(report)


def PtyRun(ptyRun, stdin, argv, save=None, **kwargs):
    """Runs argv through gmk-pty-run with standard input from stdin (a file, or "-" for the
    standard input given in kwargs) and returns its Sample, whatever the exit code."""
    result = subprocess.run(PtyRunArgv(ptyRun, stdin, argv, save), capture_output=True,
                            text=True, **kwargs)
    return PtyRunSample(argv, result.returncode, result.stdout, result.stderr)


def TimeOnce(ptyRun, log, argv, save=None, expectedBytes=None):
    """One run on the pseudo-terminal, which must exit with 0 (and write expectedBytes, when
    given); with save, gmk-pty-run also stores the output in that file."""
    sample = PtyRun(ptyRun, log, argv, save)
    CheckSample(argv, sample, 0, expectedBytes)
    return sample


def Measure(ptyRun, log, commands, runs, expectedBytes=None):
    """commands: (label, argv) in the order they run in each round. expectedBytes: the output
    size of some labels, known in advance (cat writes the input as it is); every other command
    must write in each round what it wrote in the warm-up round."""
    known = dict(expectedBytes or {})
    results = {label: {"wall": [], "rss": [], "cpu": [], "user": [], "bytes": 0}
               for label, _ in commands}
    for round_ in range(runs + 1):
        for label, argv in commands:
            sample = TimeOnce(ptyRun, log, argv, expectedBytes=known.get(label))
            known.setdefault(label, sample.bytes)
            if round_ == 0:
                continue  # warm-up: page cache, first start of each program
            entry = results[label]
            entry["wall"].append(sample.wall)
            entry["rss"].append(sample.rss)
            entry["cpu"].append(sample.cpu)
            entry["user"].append(sample.user)
            entry["bytes"] = sample.bytes
        if round_ > 0:
            print("  round %d of %d done" % (round_, runs), file=sys.stderr)
    return results


def PairedRatio(results, numerator, denominator, measure="wall"):
    """The median of the per-round ratios of measure ("wall", "cpu" or "user"); rounds whose
    denominator is 0 (a CPU time under the kernel's tick) are left out, nan when none is left."""
    pairs = [(a, b) for a, b in zip(results[numerator][measure], results[denominator][measure])
             if b > 0]
    return statistics.median(a / b for a, b in pairs) if pairs else float("nan")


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
    print("\n| command | wall: this gmk / baseline | CPU: this gmk / baseline | user: this gmk / "
          "baseline |")
    print("|---|---:|---:|---:|")
    for label, _, _ in commands:
        if IsGmkRow(label):
            print("| %s | %.3f | %.3f | %.3f |" % (label, *(
                PairedRatio(results, label, BASELINE + label, measure)
                for measure in ("wall", "cpu", "user"))))


def Report(size, log, commands, results, runs, title):
    inputBytes = os.path.getsize(log)
    mib = 1 << 20
    print("\n### %s log (%d bytes, %d lines; medians of %d runs)%s\n" % (
        size, inputBytes, CountLines(log), runs, title))
    print("| command | median time | CPU (user+sys) | user | MiB/s | × cat | × peer | peak RSS "
          "| output |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, _, peer in commands:
        entry = results[label]
        wall = statistics.median(entry["wall"])
        toCat = PairedRatio(results, label, "cat")
        toPeer = "%.2f (%s)" % (PairedRatio(results, label, peer), peer) if peer else ""
        print("| %s | %.3f s | %.3f s | %.3f s | %.0f | %.2f | %s | %.1f MiB | %.1f MiB |" % (
            label, wall, statistics.median(entry["cpu"]), statistics.median(entry["user"]),
            inputBytes / mib / wall, toCat, toPeer, max(entry["rss"]) / 1024,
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


def RepeatedChunk(chunk, size):
    """size bytes of chunk, repeated, in pieces (memoryviews, no copies)."""
    piece = memoryview(chunk)
    for _ in range(size // len(chunk)):
        yield piece
    if size % len(chunk):
        yield piece[:size % len(chunk)]


def RunOverPipedInput(ptyRun, argv, pieces, save=None):
    """Runs argv with the byte strings of pieces piped into it, in turn; returns its Sample,
    whatever the exit code, and whether it stopped reading before the input's end."""
    child = subprocess.Popen(PtyRunArgv(ptyRun, "-", argv, save), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE)
    cutOff = False
    try:
        for piece in pieces:
            child.stdin.write(piece)
        child.stdin.close()
    except BrokenPipeError:
        cutOff = True
        try:
            child.stdin.close()
        except BrokenPipeError:
            pass  # what was left in the buffer cannot go anywhere
    report = child.stdout.read().decode()
    return PtyRunSample(argv, child.wait(), report), cutOff


def ReportUnneededInput(ptyRun, genLog, gmk, size):
    chunk = subprocess.run([genLog, "1M"], check=True, capture_output=True).stdout
    print("\n### Answers that need no input, over %s of piped input\n" % size)
    print("| command | time | CPU (user+sys) | user | peak RSS | output | exit | verdict |")
    print("|---|---:|---:|---:|---:|---:|---:|---|")
    wrongExits = []
    for label, args, exitCode in UNNEEDED_INPUT_RUNS:
        sample, cutOff = RunOverPipedInput(ptyRun, [gmk] + args,
                                           RepeatedChunk(chunk, ParseSize(size)))
        problems = []
        if cutOff:
            problems.append("input cut off")
        if sample.exit != exitCode:
            problems.append("exit code %d, not %d" % (sample.exit, exitCode))
            wrongExits.append("%s exited with %d, not %d" % (label, sample.exit, exitCode))
        if sample.rss >= UNNEEDED_INPUT_RSS_LIMIT_KIB:
            problems.append("peak RSS not under %d MiB" % (UNNEEDED_INPUT_RSS_LIMIT_KIB // 1024))
        print("| %s | %.3f s | %.3f s | %.3f s | %.1f MiB | %d bytes | %d | %s |" % (
            label, sample.wall, sample.cpu, sample.user, sample.rss / 1024, sample.bytes,
            sample.exit, "; ".join(problems) or "met"))
    if wrongExits:
        Fail("; ".join(wrongExits))


# The sweeps: gmk with more and more -t values, against the terminal's own limit (cat of the
# input, and cat of the very bytes gmk writes) and against the peers given the same terms. The
# terms sweep's terms are gmk-gen-log's, most of them rare; the dense sweep's are the log's own
# most frequent tokens, so that matches cover much of the text.

# The colours the terms get in turn, so that the output holds sequences of several colours as a
# real use's would; BM_PlanBuild gives the same.
SWEEP_COLORS = ["White,DarkMagenta", "LightYellow,Black", "Black,LightCyan", "LightRed,Black",
                "White,DarkBlue", "LightGreen,Black"]
SWEEP_GMK = "gmk"
SWEEP_BASELINE = BASELINE + "gmk"
SWEEP_CAT = "cat"
SWEEP_CAT_OUTPUT = "cat gmk output"
SWEEP_CAT_BASELINE_OUTPUT = "cat baseline output"
SWEEP_PEERS = ["ugrep", "rg"]
TERMS_SWEEP = "terms"
DENSE_SWEEP = "dense"


def ParseCounts(text):
    counts = sorted({int(count) for count in text.split(",")})
    if not counts or counts[0] < 1:
        raise ValueError("term counts must be positive")
    return counts


def WatchTerms(genLog):
    """The fifty watch terms, as gmk-gen-log --terms lists them: the tables' 50 -t values."""
    return subprocess.run([genLog, "--terms"], check=True, capture_output=True,
                          text=True).stdout.splitlines()


def SweepTerms(genLog, count):
    """[(case-sensitive, text)]: the first count terms as gmk-gen-log --sweep-terms lists them,
    one "1<TAB>TEXT" or "0<TAB>TEXT" a line. A shorter list is the start of a longer one."""
    listing = subprocess.run([genLog, "--sweep-terms", str(count)], check=True,
                             capture_output=True).stdout.decode("utf-8")
    terms = []
    for line in listing.split("\n"):  # not splitlines(), which also cuts at U+0085 and others
        if line:
            rule, text = line.split("\t", 1)
            terms.append((rule == "1", text))
    return terms


# What ends a token of the dense sweep: ASCII whitespace and ASCII punctuation, except '.', '-'
# and '_', which join the parts of names, numbers and addresses in a log (db.pool, worker-12,
# 10.143.239.140, 00.033), so those stay whole.
DENSE_SEPARATORS = string.whitespace + "".join(
    char for char in string.punctuation if char not in ".-_")
# Shorter tokens (digits, "in", "at", "ms") match inside most words: with them the output grows
# to five times the input and is mostly colour sequences; from 4 bytes on it is about twice the
# input (2.0 × with 1000 terms and 2.4 × with 5000 on the 20 MiB log).
DENSE_MIN_LENGTH = 4


def DenseTerms(log, count, minLength=DENSE_MIN_LENGTH):
    """([(True, text)], [occurrences]): the count most frequent tokens of the log that have at
    least minLength bytes, most frequent first, tokens of equal frequency in the order of their
    bytes; all case-sensitive, as each is exactly what the log holds. A token is a longest run of
    bytes none of which is in DENSE_SEPARATORS. A shorter list is the start of a longer one."""
    separators = DENSE_SEPARATORS.encode("ascii")
    table = bytes(0x20 if byte in separators else byte for byte in range(256))
    with open(log, "rb") as source:
        tally = collections.Counter(source.read().translate(table).split())
    long_ = [(occurrences, token) for token, occurrences in tally.items()
             if len(token) >= minLength]
    if len(long_) < count:
        Fail("the %s log has only %d distinct tokens of %d bytes or more, not %d" % (
            log, len(long_), minLength, count))
    # The count-th frequency first, so that only the tokens at least that frequent get sorted.
    least = sorted((occurrences for occurrences, _ in long_), reverse=True)[count - 1]
    chosen = sorted((-occurrences, token) for occurrences, token in long_
                    if occurrences >= least)[:count]
    return ([(True, token.decode("utf-8", "surrogateescape")) for _, token in chosen],
            [-negated for negated, _ in chosen])


def GmkSweepArgs(terms):
    """A -c, -s and -t per term: the colours in turn, each term's own case rule. The text goes
    after -t=, as gmk takes an argument of its own that begins with '/' (a path) for an option."""
    args = []
    for index, (caseSensitive, text) in enumerate(terms):
        args += ["-c", SWEEP_COLORS[index % len(SWEEP_COLORS)],
                 "-s", "1" if caseSensitive else "0", "-t=" + text]
    return args


def PeerFlags(kind):
    """The terms sweep's terms mix both case rules and neither peer takes one per pattern: they
    ignore case for every term, which is at least as much work as gmk's mix. The dense sweep's
    terms are all case-sensitive."""
    return ["-F", "-i"] if kind == TERMS_SWEEP else ["-F"]


def PeerSweepCommands(patternFile, kind):
    flags = PeerFlags(kind) + ["-f", patternFile]
    return [
        ("ugrep", ["ugrep", "--color=always", "--passthru"] + flags),
        ("rg", ["rg", "--color=always", "--passthru"] + flags + ["--block-buffered"]),
    ]


def SweepCommands(ptyRun, log, workDir, terms, gmk, baseline, kind):
    """((label, argv) in round order, {label: output bytes known in advance}). gmk's output is
    captured once first, so that cat can replay it: what the terminal alone costs for these very
    bytes. The baseline's is compared with it and replayed too where it differs."""
    patternFile = os.path.join(workDir, "terms.txt")
    with open(patternFile, "w", encoding="utf-8", errors="surrogateescape",
              newline="\n") as out:
        out.write("".join(text + "\n" for _, text in terms))
    gmkArgs = GmkSweepArgs(terms)
    ownOutput = os.path.join(workDir, "gmk-output")
    TimeOnce(ptyRun, log, [gmk] + gmkArgs, save=ownOutput)
    commands = [(SWEEP_CAT, ["cat"]), (SWEEP_CAT_OUTPUT, ["cat", ownOutput]),
                (SWEEP_GMK, [gmk] + gmkArgs)]
    expected = {SWEEP_CAT: os.path.getsize(log), SWEEP_CAT_OUTPUT: os.path.getsize(ownOutput),
                SWEEP_GMK: os.path.getsize(ownOutput)}
    if baseline:
        commands.append((SWEEP_BASELINE, [baseline] + gmkArgs))
        baselineOutput = os.path.join(workDir, "baseline-output")
        TimeOnce(ptyRun, log, [baseline] + gmkArgs, save=baselineOutput)
        expected[SWEEP_BASELINE] = os.path.getsize(baselineOutput)
        if not filecmp.cmp(ownOutput, baselineOutput, shallow=False):
            print("warning: with %d terms the baseline writes other bytes than gmk" % len(terms),
                  file=sys.stderr)
            commands.append((SWEEP_CAT_BASELINE_OUTPUT, ["cat", baselineOutput]))
            expected[SWEEP_CAT_BASELINE_OUTPUT] = os.path.getsize(baselineOutput)
    return commands + PeerSweepCommands(patternFile, kind), expected


def SweepRows(results):
    """Per command: medians (wall, CPU, user), peak RSS and output; gmk rows add their paired
    ratios to cat of their own output, to each peer and (for this gmk) to the baseline, of the
    wall time and of the CPU time."""
    rows = {}
    for label, entry in results.items():
        rows[label] = {
            "median_s": statistics.median(entry["wall"]),
            "to_cat": PairedRatio(results, label, SWEEP_CAT),
            "cpu_s": statistics.median(entry["cpu"]),
            "user_s": statistics.median(entry["user"]),
            "peak_rss_kib": max(entry["rss"]),
            "output_bytes": entry["bytes"],
            "wall_s": entry["wall"],
            "cpu_runs_s": entry["cpu"],
            "user_runs_s": entry["user"],
        }
    for label, ownOutput in ((SWEEP_GMK, SWEEP_CAT_OUTPUT),
                             (SWEEP_BASELINE, SWEEP_CAT_BASELINE_OUTPUT)):
        if label not in rows:
            continue
        if ownOutput not in rows:
            ownOutput = SWEEP_CAT_OUTPUT  # the baseline wrote the same bytes
        rows[label]["to_own_output"] = PairedRatio(results, label, ownOutput)
        rows[label]["to_peers"] = {peer: PairedRatio(results, label, peer)
                                   for peer in SWEEP_PEERS}
    if SWEEP_BASELINE in rows:
        gmk = rows[SWEEP_GMK]
        gmk["to_baseline"] = PairedRatio(results, SWEEP_GMK, SWEEP_BASELINE)
        gmk["to_baseline_cpu"] = PairedRatio(results, SWEEP_GMK, SWEEP_BASELINE, "cpu")
        gmk["to_baseline_user"] = PairedRatio(results, SWEEP_GMK, SWEEP_BASELINE, "user")
    return rows


def SweepCount(ptyRun, log, terms, gmk, baseline, runs, dataDir, kind):
    workDir = tempfile.mkdtemp(prefix="sweep-%d-" % len(terms), dir=dataDir)
    try:
        commands, expected = SweepCommands(ptyRun, log, workDir, terms, gmk, baseline, kind)
        print("timing %d terms, %d rounds" % (len(terms), runs), file=sys.stderr)
        results = Measure(ptyRun, log, commands, runs, expected)
    finally:
        shutil.rmtree(workDir)  # the captured outputs grow with the log and the terms
    return {"terms": len(terms), "rows": SweepRows(results)}


def ClosestPeer(row):
    peer = max(row["to_peers"], key=row["to_peers"].get)
    return row["to_peers"][peer], peer


# (target, the counts it applies to, its measure of a gmk row: (value, note), limit, met).
SWEEP_TARGETS = [
    ("gmk × cat of its own output", "every count",
     lambda terms: True, lambda row: (row["to_own_output"], ""), 1.2, operator.le),
    ("gmk / the fastest peer (gmk ahead)", "from 50 terms",
     lambda terms: terms >= 50, ClosestPeer, 1.0, operator.lt),
    ("gmk × cat of the input", "1, 8 and 50 terms",
     lambda terms: terms in (1, 8, 50), lambda row: (row["to_cat"], ""), 1.15, operator.le),
    ("gmk peak RSS, MiB", "5000 terms",
     lambda terms: terms == 5000, lambda row: (row["peak_rss_kib"] / 1024, ""), 16.0,
     operator.le),
]


def SweepVerdicts(counts):
    """One verdict per target and count it applies to; a target that no count reached gets one
    with no measure, so that a short sweep never reads as if it had met everything."""
    verdicts = []
    for target, where, applies, measure, limit, met in SWEEP_TARGETS:
        entries = [entry for entry in counts if applies(entry["terms"])]
        if not entries:
            verdicts.append({"target": target, "terms": where, "limit": limit, "met": None})
        for entry in entries:
            value, note = measure(entry["rows"][SWEEP_GMK])
            verdict = {"target": target, "terms": entry["terms"], "measured": value,
                       "note": note, "limit": limit, "met": met(value, limit)}
            if SWEEP_BASELINE in entry["rows"]:
                verdict["baseline"] = measure(entry["rows"][SWEEP_BASELINE])[0]
            verdicts.append(verdict)
    return verdicts


def SweepTableRow(entry, inputBytes, withBaseline):
    rows = entry["rows"]
    gmk, mib = rows[SWEEP_GMK], 1 << 20
    cells = [str(entry["terms"]), "%.3f s" % gmk["median_s"], "%.3f s" % gmk["cpu_s"],
             "%.3f s" % gmk["user_s"], "%.2f" % gmk["to_own_output"], "%.2f" % gmk["to_cat"],
             "%.2f" % rows[SWEEP_CAT_OUTPUT]["to_cat"]]
    cells += ["%.2f" % rows[peer]["to_cat"] for peer in SWEEP_PEERS]
    cells += ["%.1f MiB" % (gmk["peak_rss_kib"] / 1024),
              "%.1f MiB (%.2f ×)" % (gmk["output_bytes"] / mib, gmk["output_bytes"] / inputBytes)]
    if withBaseline:
        base = rows[SWEEP_BASELINE]
        cells += ["%.3f s" % base["median_s"], "%.3f s" % base["cpu_s"], "%.3f s" % base["user_s"],
                  "%.2f" % base["to_own_output"], "%.2f" % base["to_cat"],
                  "%.1f MiB" % (base["peak_rss_kib"] / 1024), "%.2f" % gmk["to_baseline"],
                  "%.2f" % gmk["to_baseline_cpu"]]
    return "| " + " | ".join(cells) + " |"


def PrintCommandTimes(sweep):
    """Wall, CPU and user time of every command of the rounds, per count."""
    labels = [SWEEP_CAT, SWEEP_CAT_OUTPUT, SWEEP_GMK, SWEEP_BASELINE, SWEEP_CAT_BASELINE_OUTPUT]
    labels += SWEEP_PEERS
    labels = [label for label in labels
              if any(label in entry["rows"] for entry in sweep["counts"])]
    print("\nMedian wall / CPU (user+sys) / user seconds of each command:\n")
    print("| terms | " + " | ".join(labels) + " |")
    print("|---:" * (len(labels) + 1) + "|")
    for entry in sweep["counts"]:
        cells = ["%.3f / %.3f / %.3f" % (row["median_s"], row["cpu_s"], row["user_s"])
                 if row else "" for row in (entry["rows"].get(label) for label in labels)]
        print("| %d | %s |" % (entry["terms"], " | ".join(cells)))


def PrintSweep(sweep):
    withBaseline = sweep["baseline"] is not None
    kind = sweep.get("kind", TERMS_SWEEP)
    if kind == DENSE_SWEEP:
        print("\n### Dense sweep: the most frequent tokens of the %s log (%d bytes, %d lines) as "
              "terms; medians of %d rounds\n" % (sweep["size"], sweep["input_bytes"],
                                                 sweep["lines"], sweep["runs"]))
        print("The N-th token occurs %s times in the log.\n" % ", ".join(
            "%d (N = %d)" % (entry["least_occurrences"], entry["terms"])
            for entry in sweep["counts"]))
    else:
        print("\n### Terms sweep: %s log (%d bytes, %d lines; medians of %d rounds)\n" % (
            sweep["size"], sweep["input_bytes"], sweep["lines"], sweep["runs"]))
    header = ["terms", "gmk time", "gmk CPU", "gmk user", "gmk × cat(own output)",
              "gmk × cat(input)", "cat(own output) × cat(input)"]
    header += ["%s × cat" % peer for peer in SWEEP_PEERS]
    header += ["gmk peak RSS", "gmk output (× input)"]
    if withBaseline:
        header += ["baseline time", "baseline CPU", "baseline user",
                   "baseline × cat(own output)", "baseline × cat(input)", "baseline peak RSS",
                   "gmk / baseline wall", "gmk / baseline CPU"]
    print("| " + " | ".join(header) + " |")
    print("|---" + "|---:" * (len(header) - 1) + "|")
    for entry in sweep["counts"]:
        print(SweepTableRow(entry, sweep["input_bytes"], withBaseline))
    PrintCommandTimes(sweep)
    if not sweep["verdicts"]:
        return

    print("\n| target | terms | measured | limit | verdict |%s" % (
        " baseline |" if withBaseline else ""))
    print("|---|---:|---:|---:|---|%s" % ("---:|" if withBaseline else ""))
    for verdict in sweep["verdicts"]:
        if verdict["met"] is None:
            print("| %s | %s | | %.2f | not measured |%s" % (
                verdict["target"], verdict["terms"], verdict["limit"],
                " |" if withBaseline else ""))
            continue
        measured = "%.2f" % verdict["measured"]
        if verdict["note"]:
            measured += " (%s)" % verdict["note"]
        baseline = " %.2f |" % verdict["baseline"] if withBaseline else ""
        print("| %s | %d | %s | %.2f | %s |%s" % (
            verdict["target"], verdict["terms"], measured, verdict["limit"],
            "met" if verdict["met"] else "MISSED", baseline))


def RunSweep(kind, size, runs, counts, outputPrefix, buildDir, gmk, baseline, ptyRun, genLog):
    log = EnsureLog(buildDir, size)
    occurrences = None
    if kind == DENSE_SWEEP:
        started = time.monotonic()
        allTerms, occurrences = DenseTerms(log, counts[-1])
        print("the %d most frequent tokens of the %s log in %.1f s" % (
            counts[-1], size, time.monotonic() - started), file=sys.stderr)
    else:
        allTerms = SweepTerms(genLog, counts[-1])
    print("gmk: %s; %sone warm-up round per count; %s" % (
        gmk, "baseline: %s; " % baseline if baseline else "", os.uname().release))
    sweep = {
        "kind": kind, "size": size, "input_bytes": os.path.getsize(log),
        "lines": CountLines(log), "runs": runs, "gmk": gmk, "baseline": baseline,
        "peer_flags": " ".join(PeerFlags(kind)),
        "kernel": os.uname().release, "date": time.strftime("%Y-%m-%d %H:%M"), "counts": [],
    }
    if kind == DENSE_SWEEP:
        sweep["tokens"] = ("longest runs of bytes without ASCII whitespace or ASCII punctuation "
                           "but '.', '-' and '_', of at least %d bytes; most frequent first, "
                           "ties in byte order" % DENSE_MIN_LENGTH)
    for count in counts:
        entry = SweepCount(ptyRun, log, allTerms[:count], gmk, baseline, runs,
                           os.path.dirname(log), kind)
        if occurrences:
            entry["least_occurrences"] = occurrences[count - 1]
        sweep["counts"].append(entry)
    sweep["verdicts"] = SweepVerdicts(sweep["counts"]) if kind == TERMS_SWEEP else []
    PrintSweep(sweep)
    jsonPath = os.path.abspath(outputPrefix) + ".json"
    os.makedirs(os.path.dirname(jsonPath), exist_ok=True)
    with open(jsonPath, "w", encoding="utf-8") as out:
        json.dump(sweep, out, indent=1, ensure_ascii=False)
        out.write("\n")
    print("\nresults: %s" % jsonPath)
    if not DrawPlot(jsonPath):
        print("no plot drawn; once matplotlib is there: python3 %s --plot-from %s" % (
            os.path.relpath(os.path.abspath(__file__)), jsonPath), file=sys.stderr)


# The lines of the plot: (row, legend, style); fixed colours, so that a plot with a baseline
# and one without read alike. The peers' legends get the flags they were given.
PLOT_LINES = [
    (SWEEP_GMK, "gmk", {"color": "C0", "linewidth": 2.5, "marker": "o"}),
    (SWEEP_BASELINE, "baseline gmk", {"color": "C1", "linewidth": 1.5, "marker": "o",
                                      "linestyle": "--"}),
    ("ugrep", "ugrep %s", {"color": "C2", "linewidth": 1.5, "marker": "s"}),
    ("rg", "rg %s --block-buffered", {"color": "C3", "linewidth": 1.5, "marker": "^"}),
    (SWEEP_CAT_OUTPUT, "cat of gmk's output", {"color": "C4", "linewidth": 1.5, "marker": ".",
                                                "linestyle": ":"}),
]


def ImportPyplot():
    """pyplot, drawing into files; python3-matplotlib is installed when matplotlib is missing
    (py_deps.NotInstalled when it cannot be). None when this Python still has no pyplot."""
    # matplotlib only here, so that everything else runs without it.
    matplotlib = py_deps.ImportOrInstall("matplotlib", "python3-matplotlib")
    if matplotlib is None:
        return None
    matplotlib.use("Agg")  # a file, no display
    try:
        import matplotlib.pyplot as pyplot
    except ImportError:
        return None
    return pyplot


def Draw(pyplot, sweep, pngPath):
    from matplotlib.ticker import FuncFormatter, LogFormatter, NullFormatter
    figure, axes = pyplot.subplots(figsize=(9, 5), dpi=100)
    counts = sweep["counts"]
    peerFlags = sweep.get("peer_flags", "-F -i")  # results saved before the dense sweep
    for row, legend, style in PLOT_LINES:
        points = [(entry["terms"], entry["rows"][row]["to_cat"]) for entry in counts
                  if row in entry["rows"]]
        if points:
            axes.plot(*zip(*points), label=legend.replace("%s", peerFlags), **style)
    axes.axhline(1.0, color="gray", linewidth=1, label="cat of the input")
    axes.set_xscale("log")
    axes.set_yscale("log")
    plain = FuncFormatter(lambda value, _: "%g" % value)
    axes.set_xticks([entry["terms"] for entry in counts])
    axes.xaxis.set_major_formatter(plain)
    axes.xaxis.set_minor_formatter(NullFormatter())
    # Plain numbers; the ticks between powers of ten get some when the range is narrow.
    axes.yaxis.set_major_formatter(LogFormatter(labelOnlyBase=False, minor_thresholds=(2, 0.5)))
    axes.yaxis.set_minor_formatter(LogFormatter(labelOnlyBase=False, minor_thresholds=(2, 0.5)))
    rounds = "%d round%s" % (sweep["runs"], "" if sweep["runs"] == 1 else "s")
    if sweep.get("kind", TERMS_SWEEP) == DENSE_SWEEP:
        axes.set_xlabel("number of search terms: the log's most frequent tokens")
        axes.set_title("Dense matches: %s log on a pseudo-terminal, %s" % (sweep["size"], rounds))
    else:
        axes.set_xlabel("number of search terms")
        axes.set_title("Highlighting many terms: %s log on a pseudo-terminal, %s" % (
            sweep["size"], rounds))
    axes.set_ylabel("time × cat of the input (median of paired rounds)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(pngPath)
    pyplot.close(figure)


def DrawPlot(jsonPath):
    """Draws the PNG beside jsonPath; false when there is no matplotlib to draw it with. A
    missing one comes from Debian's python3-matplotlib, which serves /usr/bin/python3: when this
    script runs on another Python (a pyenv shim, a venv), /usr/bin/python3 draws it instead."""
    try:
        pyplot = ImportPyplot()
    except py_deps.NotInstalled:
        return False
    if pyplot is None:
        return DrawWithSystemPython(jsonPath)
    with open(jsonPath, encoding="utf-8") as source:
        sweep = json.load(source)
    pngPath = os.path.splitext(jsonPath)[0] + ".png"
    Draw(pyplot, sweep, pngPath)
    print("plot: %s" % pngPath)
    return True


def DrawWithSystemPython(jsonPath):
    system = py_deps.OtherSystemPython()
    if not system:
        return False
    return subprocess.run([system, os.path.abspath(__file__), "--plot-from",
                           jsonPath]).returncode == 0


# Instructions per input byte: callgrind counts every instruction that gmk's own process
# executes, the same figure from one run to the next, where times spread by a tenth and more.

def InstructionCommands(gmk, watchTerms, sweepTerms):
    return [
        ("gmk -l", [gmk, "-l"]),
        ("gmk -t ERROR", [gmk, "-t", "ERROR"]),
        ("gmk -s 1 -t ERROR", [gmk, "-s", "1", "-t", "ERROR"]),
        ("gmk 8 sweep terms", [gmk] + GmkSweepArgs(sweepTerms[:8])),
        ("gmk 50 sweep terms", [gmk] + GmkSweepArgs(sweepTerms[:50])),
        ("gmk 50 -t", [gmk] + [arg for term in watchTerms for arg in ("-t", term)]),
    ]


def CountInstructions(ptyRun, text, argv, workDir):
    """The instructions (callgrind's Ir, from the program's start to its exit, the dynamic
    loader's included) that argv's process executes on text, its output on the pseudo-terminal.
    valgrind runs in the place of argv[0] and runs it in its own process: gmk-pty-run is not
    counted, and valgrind's own messages go to a file, not to the terminal. The run must write
    the very bytes that argv writes without valgrind."""
    written = TimeOnce(ptyRun, text, argv).bytes
    outDir = tempfile.mkdtemp(prefix="callgrind-", dir=workDir)
    try:
        TimeOnce(ptyRun, text, ["valgrind", "--tool=callgrind",
                                "--callgrind-out-file=" + os.path.join(outDir, "callgrind.%p"),
                                "--log-file=" + os.path.join(outDir, "valgrind.%p")] + argv,
                 expectedBytes=written)
        profiles = [name for name in os.listdir(outDir) if name.startswith("callgrind.")]
        if len(profiles) != 1:
            Fail("callgrind wrote %d profiles for %s, not one" % (len(profiles), Describe(argv)))
        fields = {}
        with open(os.path.join(outDir, profiles[0]), encoding="utf-8",
                  errors="replace") as profile:
            for line in profile:
                key, _, value = line.partition(":")
                if key in ("cmd", "totals", "summary"):
                    fields[key] = value.strip()
        if not fields.get("cmd", "").startswith(argv[0]):
            Fail("callgrind's profile is of %r, not of %s" % (fields.get("cmd"), argv[0]))
        return int(fields.get("totals") or fields["summary"])
    finally:
        shutil.rmtree(outDir)


def ReportInstructions(ptyRun, genLog, buildDir, size, gmk, baseline):
    """Ir per input byte of each command on the first size bytes of the log, cut at a line end:
    gmk-gen-log SIZE, as the generator's lines do not depend on the size it is asked for."""
    text = EnsureLog(buildDir, size)
    inputBytes = os.path.getsize(text)
    watchTerms = WatchTerms(genLog)
    sweepTerms = SweepTerms(genLog, 50)
    print("\n### Instructions per input byte: callgrind, the first %s of the log (%d bytes, "
          "%d lines), one run each\n" % (size, inputBytes, CountLines(text)))
    header = "| command | Ir / byte | Ir |"
    if baseline:
        header += " baseline Ir / byte | baseline Ir | this gmk / baseline |"
    print(header)
    print("|---" + "|---:" * (header.count("|") - 2) + "|")
    own = InstructionCommands(gmk, watchTerms, sweepTerms)
    other = InstructionCommands(baseline, watchTerms, sweepTerms) if baseline else own
    for (label, argv), (_, baseArgv) in zip(own, other):
        print("  callgrind: %s" % label, file=sys.stderr)
        count = CountInstructions(ptyRun, text, argv, os.path.dirname(text))
        cells = [label, "%.1f" % (count / inputBytes), "%d" % count]
        if baseline:
            baseCount = CountInstructions(ptyRun, text, baseArgv, os.path.dirname(text))
            cells += ["%.1f" % (baseCount / inputBytes), "%d" % baseCount,
                      "%.3f" % (count / baseCount)]
        print("| " + " | ".join(cells) + " |")


# The memory mode: gmk's peak resident set for inputs that stretch it (a lot of input, long
# lines, no line end at all, little address space, many terms, a rule that holds a line end),
# each checked for its output's size and exit code.

class PipedText:
    """A text of lines lines, each of them piece repeated repeats times and then end, written
    into a pipe piece by piece, so that no file of its size is needed."""

    def __init__(self, piece, repeats, end, lines=1):
        self.piece, self.repeats, self.end, self.lines = piece, repeats, end, lines

    def Size(self):
        return self.lines * (self.repeats * len(self.piece) + len(self.end))

    def Pieces(self):
        piece = memoryview(self.piece)
        for _ in range(self.lines):
            for _ in range(self.repeats):
                yield piece
            if self.end:
                yield self.end

    def Scaled(self, repeats, lines):
        return PipedText(self.piece, repeats, self.end, lines)


def PipedOutputSize(ptyRun, argv, text):
    """The bytes argv must write for text, from its output for small texts of the same piece and
    line end. An output that is the input's bytes with colours around matches grows by the same
    bytes for each piece more and for each line more: fixed + lines × (per line + repeats × per
    piece). A fourth small text checks that it does, before the figure is trusted."""
    def Written(repeats, lines):
        sample, cutOff = RunOverPipedInput(ptyRun, argv, text.Scaled(repeats, lines).Pieces())
        CheckSample(argv, sample)
        if cutOff:
            Fail("%s stopped reading its input" % Describe(argv))
        return sample.bytes

    one = Written(1, 1)
    perPiece = Written(2, 1) - one
    perLine = Written(1, 2) - one - perPiece
    fixed = one - perLine - perPiece
    predict = lambda repeats, lines: fixed + lines * (perLine + repeats * perPiece)
    if Written(3, 2) != predict(3, 2):
        Fail("the output of %s does not grow by the same bytes per piece of input" %
             Describe(argv))
    return predict(text.repeats, text.lines)


def FileOutputSize(path, rule):
    """The bytes gmk -t rule must write for the file at path when rule matches nowhere: each LF
    a CR LF on the terminal (the rule's CR LF stands for a line end). None when that cannot be
    told from the bytes alone: the file holds a CR, or the rule is not ASCII, or it holds a
    letter that a non-ASCII one may match in another case (i, k, s), or it matches."""
    with open(path, "rb") as source:
        data = source.read()
    folded = rule.lower()
    if b"\r" in data or not rule.isascii() or any(letter in folded for letter in "iks") or \
            folded.encode().replace(b"\r\n", b"\n") in data.lower():
        return None
    return len(data) + data.count(b"\n")


def JsonLikePiece(chunk):
    """The log's lines as records of one JSON-like line: {"n":0,"line":"..."},{"n":1,...},"""
    records = []
    for number, line in enumerate(chunk.split(b"\n")[:-1]):
        escaped = line.replace(b"\\", b"\\\\").replace(b'"', b'\\"')
        records.append(b'{"n":%d,"line":"%s"},' % (number, escaped))
    return b"".join(records)


MEMORY_SCALES = {"full": 1, "small": 1 / 64}
MEMORY_ULIMIT_KIB = 300000
SPANNING_RULE = "ERROR\r\nat"
MemoryRow = collections.namedtuple("MemoryRow", "input rule args text limit_kib")


def SizeText(size):
    """1 GiB, 100 MiB, 1.6 MiB, 320 KiB."""
    for unit, name in ((1 << 30, "GiB"), (1 << 20, "MiB"), (1 << 10, "KiB")):
        if size >= unit:
            return "%.3g %s" % (size / unit, name)
    return "%d bytes" % size


def MemoryRows(buildDir, genLog, scale):
    """The inputs of the memory mode at scale (1: full sizes): a PipedText, or a file's path. A
    piped text is at least its size in whole pieces; its size column gives the exact figure."""
    gib, mib = 1 << 30, 1 << 20
    chunk = subprocess.run([genLog, "1M"], check=True, capture_output=True).stdout
    flat = chunk.replace(b"\n", b" ")  # the log as one line
    jsonLike = JsonLikePiece(chunk)
    repeats = lambda size, piece: max(1, -(-int(size * scale) // len(piece)))
    size = lambda size: SizeText(int(size * scale))
    spanning = ["-t", SPANNING_RULE]
    terms = GmkSweepArgs(SweepTerms(genLog, 5000))
    fileSize = "%dK" % max(64, int(20 * 1024 * scale))
    return [
        MemoryRow("%s of log lines" % size(gib), "-l", ["-l"],
                  PipedText(chunk, repeats(gib, chunk), b""), None),
        MemoryRow("3 lines of %s" % size(100 * mib), "-l", ["-l"],
                  PipedText(flat, repeats(100 * mib, flat), b"\n", 3), None),
        MemoryRow("%s in one JSON-like line, no line end" % size(gib), "-l", ["-l"],
                  PipedText(jsonLike, repeats(gib, jsonLike), b""), None),
        MemoryRow("a %s line, ulimit -v %d" % (size(200 * mib), MEMORY_ULIMIT_KIB), "-l",
                  ["-l"], PipedText(flat, repeats(200 * mib, flat), b"\n"), MEMORY_ULIMIT_KIB),
        MemoryRow("%s log file" % SizeText(ParseSize(fileSize)), "-t $'ERROR\\r\\nat'",
                  spanning, EnsureLog(buildDir, fileSize), None),
        MemoryRow("%s of log lines" % size(100 * mib), "5000 sweep terms", terms,
                  PipedText(chunk, repeats(100 * mib, chunk), b""), None),
        MemoryRow("%s of log lines" % size(gib), "-t $'ERROR\\r\\nat'", spanning,
                  PipedText(chunk, repeats(gib, chunk), b""), None),
    ]


def RunMemoryRow(ptyRun, gmk, row, workDir):
    """{sample, expected (None: not known), cut_off, tail (the output's end, for a run under a
    limit that failed)}."""
    argv = [gmk] + row.args
    if isinstance(row.text, PipedText):
        expected = PipedOutputSize(ptyRun, argv, row.text)
    else:
        expected = FileOutputSize(row.text, row.args[1]) if row.args[0] == "-t" and \
            len(row.args) == 2 else None
    if row.limit_kib:
        # The limit for gmk alone: the shell sets it and then becomes gmk.
        argv = ["sh", "-c", 'ulimit -v %d && exec "$@"' % row.limit_kib, "sh"] + argv
    save = os.path.join(workDir, "output") if row.limit_kib else None
    if isinstance(row.text, PipedText):
        sample, cutOff = RunOverPipedInput(ptyRun, argv, row.text.Pieces(), save)
    else:
        sample, cutOff = PtyRun(ptyRun, row.text, argv, save), False
    result = {"sample": sample, "expected": expected, "cut_off": cutOff, "tail": None}
    if save:
        if sample.exit != 0:
            with open(save, "rb") as output:
                output.seek(max(0, sample.bytes - 300))
                result["tail"] = output.read().decode("utf-8", "replace")
        os.remove(save)
    return result


def MemoryVerdict(result):
    """(text, problems): the run's exit code and whether its output arrived whole."""
    sample, expected = result["sample"], result["expected"]
    problems = []
    if sample.exit != 0:
        problems.append("exit %d" % sample.exit)
    if expected is not None and sample.bytes != expected:
        problems.append("%s output: %d of %d bytes" % (
            "short" if sample.bytes < expected else "too long", sample.bytes, expected))
    if result["cut_off"]:
        problems.append("input not read to its end")
    if problems:
        return "; ".join(problems), problems
    return "exit 0, output %s" % ("complete" if expected is not None else "size not known"), []


def ReportMemory(ptyRun, genLog, buildDir, gmk, baseline, scaleName):
    rows = MemoryRows(buildDir, genLog, MEMORY_SCALES[scaleName])
    mib = 1 << 20
    workDir = tempfile.mkdtemp(prefix="memory-", dir=os.path.join(buildDir, "bench-data"))
    print("\n### Peak memory (%s scale): one run each%s\n" % (
        scaleName, ", this gmk and then the baseline" if baseline else ""))
    sides = [("", gmk)] + ([("baseline ", baseline)] if baseline else [])
    header = ["input", "rule", "input size"]
    for measure in ("peak RSS", "wall", "MiB/s", "CPU", "exit, output"):
        header += [prefix + measure for prefix, _ in sides]
    print("| " + " | ".join(header) + " |")
    print("|" + "".join("---|" if name in ("input", "rule") or name.endswith("output") else
                        "---:|" for name in header))
    failures, notes = [], []
    try:
        for row in rows:
            size = row.text.Size() if isinstance(row.text, PipedText) else \
                os.path.getsize(row.text)
            print("  %s, %s" % (row.input, row.rule), file=sys.stderr)
            results = [(prefix, RunMemoryRow(ptyRun, binary, row, workDir))
                       for prefix, binary in sides]
            cells = [row.input, row.rule, "%.1f MiB" % (size / mib)]
            cells += ["%.1f MiB" % (result["sample"].rss / 1024) for _, result in results]
            cells += ["%.2f s" % result["sample"].wall for _, result in results]
            cells += ["%.0f" % (size / mib / result["sample"].wall) for _, result in results]
            cells += ["%.2f s" % result["sample"].cpu for _, result in results]
            for prefix, result in results:
                verdict, problems = MemoryVerdict(result)
                cells.append(verdict)
                if problems and not row.limit_kib:
                    failures.append("%sgmk, %s, %s: %s" % (prefix, row.input, row.rule, verdict))
                if result["tail"] is not None:
                    notes.append("%sgmk, %s: exit %d after %d bytes; its output ends with %r" % (
                        prefix, row.input, result["sample"].exit, result["sample"].bytes,
                        result["tail"][-200:]))
            print("| " + " | ".join(cells) + " |")
    finally:
        shutil.rmtree(workDir)
    for note in notes:
        print("\n" + note)
    if failures:
        Fail("; ".join(failures))


def CountLines(path):
    with open(path, "rb") as log:
        return sum(block.count(b"\n") for block in iter(lambda: log.read(1 << 20), b""))


def ApplyQuick(args, buildDir):
    """Every mode at small sizes, for a smoke test of the whole script in well under a minute;
    the sweeps' results go to the build folder, not to docs/."""
    quickDir = os.path.join(buildDir, "quick")
    args.sizes, args.runs, args.no_grep = ["5M"], 2, True
    args.instructions_size, args.unneeded_input = "1M", "64M"
    args.sweep_size, args.sweep_runs = "5M", 1
    args.sweep_counts, args.dense_counts = "1,8,50", "100,1000"
    args.sweep_output = os.path.join(quickDir, "terms-sweep")
    args.dense_output = os.path.join(quickDir, "dense-sweep")
    args.terms_sweep = args.dense_sweep = args.memory = True
    args.memory_scale = "small"


def Timed(name, action, *arguments):
    started = time.monotonic()
    action(*arguments)
    print("(%s: %.0f s)" % (name, time.monotonic() - started), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sizes", nargs="*", help="log sizes (default: 200M 20M)")
    parser.add_argument("--runs", type=int,
                        help="rounds per log (default: 9, and 15 for logs under 100M, whose "
                        "short runs are noisier)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--gmk", help="the gmk to time (default: the one built here)")
    parser.add_argument("--no-grep", action="store_true", help="leave out grep, the slowest")
    parser.add_argument("--baseline", help="a second gmk, timed in the same rounds")
    parser.add_argument("--instructions", action=argparse.BooleanOptionalAction,
                        help="instructions per input byte under callgrind after the tables "
                        "(default: when valgrind is installed)")
    parser.add_argument("--instructions-size", default="10M", metavar="SIZE",
                        help="the start of the log that callgrind runs on (default 10M)")
    parser.add_argument("--instructions-only", action="store_true",
                        help="only the instructions per input byte, no timed tables")
    parser.add_argument("--unneeded-input", default="1G", metavar="SIZE",
                        help="piped input for the runs that need none (default 1G; 0: no such "
                        "runs)")
    parser.add_argument("--unneeded-input-only", action="store_true",
                        help="only the runs that need no input, no log tables")
    parser.add_argument("--terms-sweep", action="store_true",
                        help="gmk with more and more -t values, against cat and the peers")
    parser.add_argument("--dense-sweep", action="store_true",
                        help="gmk with the log's most frequent tokens as terms")
    parser.add_argument("--sweep-size", default="100M", metavar="SIZE",
                        help="log of the sweeps (default 100M)")
    parser.add_argument("--sweep-runs", type=int, default=5, metavar="N",
                        help="rounds per count of the sweeps (default 5)")
    parser.add_argument("--sweep-counts", default="1,8,50,200,1000,5000", metavar="N,N,...",
                        help="numbers of terms of the terms sweep (default 1,8,50,200,1000,5000)")
    parser.add_argument("--dense-counts", default="1000,5000", metavar="N,N,...",
                        help="numbers of terms of the dense sweep (default 1000,5000)")
    parser.add_argument("--sweep-output", default=os.path.join(ROOT, "docs", "terms-sweep"),
                        metavar="PREFIX",
                        help="the terms sweep writes PREFIX.json and PREFIX.png (default "
                        "docs/terms-sweep)")
    parser.add_argument("--dense-output", default=os.path.join(ROOT, "docs", "dense-sweep"),
                        metavar="PREFIX",
                        help="the dense sweep writes PREFIX.json and PREFIX.png (default "
                        "docs/dense-sweep)")
    parser.add_argument("--memory", action="store_true",
                        help="peak memory of gmk for large, long-lined and line-less inputs")
    parser.add_argument("--memory-scale", choices=sorted(MEMORY_SCALES), default="full",
                        help="full sizes (1 GiB inputs), or small ones (1/64) for a smoke test")
    parser.add_argument("--quick", action="store_true",
                        help="every mode at small sizes: a smoke test of the whole script")
    parser.add_argument("--plot-from", metavar="JSON",
                        help="only draw the PNG beside JSON, a sweep's saved results")
    args = parser.parse_args()
    if args.plot_from:
        sys.exit(0 if DrawPlot(os.path.abspath(args.plot_from)) else "no matplotlib to plot with")
    buildDir = os.path.abspath(args.build_dir)
    if args.quick:
        if args.sizes:
            parser.error("--quick chooses its own sizes")
        ApplyQuick(args, buildDir)
    otherModes = (args.terms_sweep or args.dense_sweep or args.memory or
                  args.unneeded_input_only or args.instructions_only)
    if args.sizes and otherModes and not args.quick:
        parser.error("log sizes are for the timed tables, which the other modes leave out")
    for option in ("sweep_counts", "dense_counts"):
        try:
            ParseCounts(getattr(args, option))
        except ValueError:
            parser.error("--%s takes positive numbers separated by commas" %
                         option.replace("_", "-"))
    if args.sweep_runs < 1:
        parser.error("--sweep-runs takes at least 1")
    for size in (args.sizes or ["200M", "20M"]) + [args.unneeded_input, args.sweep_size,
                                                    args.instructions_size]:
        ParseSize(size)  # rejects a malformed size before anything is built
    sizes = [] if otherModes and not args.quick else args.sizes or ["200M", "20M"]
    withValgrind = shutil.which("valgrind") is not None
    if (args.instructions or args.instructions_only) and not withValgrind:
        parser.error("--instructions needs valgrind (Debian: apt-get install valgrind)")
    instructions = args.instructions_only or (
        (args.quick or not otherModes) and args.instructions is not False and withValgrind)
    unneeded = (args.quick or args.unneeded_input_only or not otherModes) and \
        ParseSize(args.unneeded_input) > 0

    EnsurePackages(bool(sizes) and not args.no_grep,
                   withPeers=bool(sizes) or args.terms_sweep or args.dense_sweep)
    EnsureBuild(buildDir, withGmk=not args.gmk)
    gmk = os.path.abspath(args.gmk) if args.gmk else os.path.join(buildDir, "app", "gmk")
    ptyRun = os.path.join(buildDir, "bench", "gmk-pty-run")
    genLog = os.path.join(buildDir, "bench", "gmk-gen-log")
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    if sizes:
        Timed("timed tables", RunTables, args, sizes, buildDir, gmk, baseline, ptyRun, genLog)
    if instructions:
        Timed("instructions", ReportInstructions, ptyRun, genLog, buildDir,
              args.instructions_size, gmk, baseline)
    elif sizes and args.instructions is None:
        print("\n(no instructions per byte: valgrind is not installed)")
    if unneeded:
        Timed("runs that need no input", ReportUnneededInput, ptyRun, genLog, gmk,
              args.unneeded_input)
    if args.terms_sweep:
        Timed("terms sweep", RunSweep, TERMS_SWEEP, args.sweep_size, args.sweep_runs,
              ParseCounts(args.sweep_counts), args.sweep_output, buildDir, gmk, baseline, ptyRun,
              genLog)
    if args.dense_sweep:
        Timed("dense sweep", RunSweep, DENSE_SWEEP, args.sweep_size, args.sweep_runs,
              ParseCounts(args.dense_counts), args.dense_output, buildDir, gmk, baseline, ptyRun,
              genLog)
    if args.memory:
        Timed("memory", ReportMemory, ptyRun, genLog, buildDir, gmk, baseline, args.memory_scale)


def RunTables(args, sizes, buildDir, gmk, baseline, ptyRun, genLog):
    terms = WatchTerms(genLog)
    commands = Commands(gmk, terms, not args.no_grep)
    baselineCommands = Commands(baseline, terms, not args.no_grep) if baseline else None
    print("gmk: %s; %sone warm-up round per log; %s" % (
        gmk, "baseline: %s; " % baseline if baseline else "", os.uname().release))
    for size in sizes:
        log = EnsureLog(buildDir, size)
        # On a shared machine the ratio of one round to the next spreads by a third and more;
        # the median of fewer rounds moves too much to tell a target met from one missed.
        runs = args.runs or (9 if ParseSize(size) >= 100 << 20 else 15)
        print("timing the %s log, %d rounds" % (size, runs), file=sys.stderr)
        results = Measure(ptyRun, log, RunOrder(commands, baselineCommands), runs,
                          expectedBytes={"cat": os.path.getsize(log)})
        Report(size, log, commands, results, runs, "")
        if baseline:
            Report(size, log, commands, BaselineView(results), runs, ", baseline")
            ReportAgainstBaseline(commands, results)


if __name__ == "__main__":
    main()
