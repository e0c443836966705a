#!/usr/bin/env bash
# Cross-builds the Windows flavour (gmk.exe) with MinGW-w64 and tests it under wine: the whole
# unit-test suite, then gmk.exe end to end against the bytes of the Linux build.
# Installs the cross compiler and wine when they are missing (apt-get; sudo when not root).
# GMK_LINUX_GMK may name the Linux gmk to compare with; by default the release preset's, which
# is built when it is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

phase_started=$SECONDS
script_started=$SECONDS
phase_done() {
  echo "test-windows: $1 took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

echo "=== Windows: tools"
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix googletest wine64 wine
phase_done "installing"

# A fresh wine prefix in the build tree, the same the windows preset names. A persistent
# wineserver started up front, with its standard streams away from ours: otherwise every test
# starts and stops its own server (seconds each), and a server started by a test holds that
# test's output pipe open, so ctest waits for it.
echo "=== Windows: wine"
export WINEPREFIX="$root/build/windows/wineprefix"
export WINEDEBUG=-all
wineserver -k </dev/null >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
phase_done "preparing wine"

echo "=== Windows: cross-build"
cmake --preset windows >/dev/null
cmake --build --preset windows
phase_done "cross-building"

echo "=== Windows: unit tests under wine"
# Now and then, on a busy machine, wine fails to start one test program: that test then fails
# at once with no output at all (seen about once in five runs on two cores, a different test
# each time, never again on its own). So a failed test gets up to two more runs; one that fails
# on its merits fails all three.
ctest --preset windows -j "$(nproc)" --repeat until-pass:3
phase_done "unit tests"

echo "=== Windows: gmk.exe end to end"
linux_gmk=${GMK_LINUX_GMK:-build/release/app/gmk}
if [ ! -x "$linux_gmk" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target gmk
fi
windows_gmk=build/windows/app/gmk.exe
work=$(mktemp -d)
trap 'rm -rf "$work"; wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Runs a program with standard input empty and standard output through a pipe into a file;
# returns the program's exit code.
run_piped() {
  local out=$1 err=$2
  shift 2
  "$@" </dev/null 2>"$err" | cat >"$out"
  return "${PIPESTATUS[0]}"
}

# Runs both builds with the arguments and compares exit codes and bytes. The Linux output names
# its platform; it is turned into the Windows name first.
compare() {
  local linux_code=0 windows_code=0
  run_piped "$work/linux.out" "$work/linux.err" "$linux_gmk" "$@" || linux_code=$?
  run_piped "$work/windows.out" "$work/windows.err" wine "$windows_gmk" "$@" || windows_code=$?
  sed 's/\[Linux 64-bit\]/[Win 64-bit]/' "$work/linux.out" >"$work/expected.out"
  if [ "$linux_code" -ne "$windows_code" ]; then
    fail "gmk $*: exit code $windows_code on Windows, $linux_code on Linux"
  elif ! cmp -s "$work/expected.out" "$work/windows.out"; then
    fail "gmk $*: the output differs"
    diff <(od -c "$work/expected.out") <(od -c "$work/windows.out") | head -20 || true
  elif [ -s "$work/windows.err" ]; then
    fail "gmk $*: wrote to standard error: $(head -c 200 "$work/windows.err")"
  else
    echo "same bytes, exit code $windows_code: gmk $*"
  fi
}

compare -V
grep -q '^Glowmark 1\.0 \[Win 64-bit\] ' "$work/windows.out" || fail "-V does not name Win"
compare --version
compare -h
compare
compare -x -t
compare "some a" -t a -s yes
compare -l
compare --license
compare one "two words" three -t o
compare "a b" -c red -t a --glowmark=b

# A write that fails ends the run with exit code 1: no standard output, or a full device.
for target in closed /dev/full; do
  code=0
  if [ "$target" = closed ]; then
    wine "$windows_gmk" "some text" -t x </dev/null >&- 2>/dev/null || code=$?
  else
    wine "$windows_gmk" "some text" -t x </dev/null >"$target" 2>/dev/null || code=$?
  fi
  if [ "$code" -eq 1 ]; then
    echo "failed write, exit code 1: standard output $target"
  else
    fail "standard output $target: exit code $code, not 1"
  fi
done

# Runs gmk.exe on a console: standard output on a pseudo-terminal, where wine gives it one. What
# wine draws there is a redrawn screen, so only its text is looked at, not its bytes. The
# argument is the rest of the command line, redirections included: script hands its own
# standard input to the terminal, not to the program.
on_console() {
  local code=0
  script -qfec "wine '$root/$windows_gmk' $1" /dev/null </dev/null >"$work/console.log" ||
    code=$?
  # A blank is drawn as a cursor step (ESC [ n C); every other sequence is dropped.
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g' "$work/console.log" |
    tr -d '\r' >"$work/console.txt"
  return "$code"
}

# With standard output on a console, redirected input is read.
printf 'first line\nsecond x line\n' >"$work/input.txt"
if on_console "-t x < '$work/input.txt'" && grep -q '^second x line$' "$work/console.txt"; then
  echo "input read on a console: gmk -t x < file"
else
  fail "gmk -t x < file on a console: $(head -c 300 "$work/console.txt")"
fi
# A failed read is reported with the system's error code and text.
code=0
on_console "-t x < /" || code=$?
if [ "$code" -eq 1 ] &&
  grep -q '^EInOutError: Read from standard input failed$' "$work/console.txt" &&
  grep -Eq '^OS Error No\. [1-9][0-9]*: [^ ]' "$work/console.txt"; then
  echo "failed read reported: $(grep '^OS Error' "$work/console.txt")"
else
  fail "gmk -t x < / on a console: exit code $code, $(head -c 300 "$work/console.txt")"
fi
phase_done "end-to-end runs"

echo "=== Windows: gmk.exe on a console that acts on control sequences"
# A console whose output mode has ENABLE_VIRTUAL_TERMINAL_PROCESSING is a terminal: gmk.exe must
# write it the bytes the Linux build writes on a raw terminal as wide as the console's buffer,
# for the same input and rules. Wine accepts the mode but does not act on the sequences: the
# cells hold the bytes as characters (vt_console_check.cpp reads them back). Mode 0x6 (VT
# processing and wrapping, no processed output) shows every byte, CR, LF and BS included; 0x7
# is the usual mode with processed output, where CR and LF move the cursor.
vt_check=$root/build/windows/tests/windows/gmk_vt_console_check.exe
vt_cases=0

# vt_case MODE WIDTH INPUT ARGUMENT...: INPUT a file or - for none.
vt_case() {
  local mode=$1 width=$2 input=$3
  shift 3
  local linux_code=0 verdict=0 shown
  shown=$(printf '%q ' "$@")
  shown=${shown% }
  python3 tests/windows/terminal_bytes.py "$width" "$input" "$work/vt-linux.out" "$linux_gmk" "$@" ||
    linux_code=$?
  sed 's/\[Linux 64-bit\]/[Win 64-bit]/' "$work/vt-linux.out" >"$work/vt-expected.out"
  rm -f "$work/vt-report.txt"
  sh tests/windows/run-on-terminal.sh "$work/vt-console.log" wine "$vt_check" "$mode" "$width" \
    "$work/vt-expected.out" "$linux_code" "$input" "$work/vt-report.txt" "$root/$windows_gmk" \
    "$@" >"$work/vt-run.txt" || verdict=$?
  vt_cases=$((vt_cases + 1))
  if [ "$verdict" -eq 0 ]; then
    echo "mode $mode, $width columns, input $(basename -- "$input"): gmk $shown: $(cat "$work/vt-report.txt")"
  else
    # Without a report the check did not run to its end: what the console showed says why.
    fail "mode $mode, $width columns, input $input: gmk $shown: $(cat "$work/vt-report.txt" 2>/dev/null ||
      { echo "no report, exit code $verdict; the console showed:"; tail -c 2000 "$work/vt-run.txt"; })"
  fi
}

# The input's own colours around a rule that its sequences hold: -t 32 must not match in ESC[32m.
printf '\033[32mgreen 32\033[0m plain 32\n\033[1;31mred 32 and\033[0m more\n' >"$work/vt-coloured.txt"
# A highlight with a background that the right edge of 80 columns cuts, and a tab before it.
{
  printf '%076d right\n' 0
  printf 'a\tb 32 \033[7minverse 32\033[27m\n'
} >"$work/vt-edge.txt"
# UTF-8 around the matches (the command line is kept to ASCII, which both platforms read alike).
printf 'h\303\251llo w\303\266rld, w\303\266rld\n' >"$work/vt-utf8.txt"
# A text that ends in a colour, a hyperlink and the middle of a sequence.
open_end=$(printf '\033]8;;http://example.org/\033\\link \033[31mred to the end \033[3')

for mode in 0x6 0x7; do
  vt_case "$mode" 80 "$work/vt-coloured.txt" -t 32
  vt_case "$mode" 80 "$work/vt-coloured.txt" -c black,yellow -t "32 and" -c lime -t re -s 1 -t RED
  for fixture in tests/app/fixtures/coloured/*.txt; do
    vt_case "$mode" 80 "$fixture" -l -c black,yellow -t in -t the
  done
  vt_case "$mode" 80 - one "two words" three -t o
  vt_case "$mode" 80 - "some a" -t a -s yes
  vt_case "$mode" 80 - -V
  vt_case "$mode" 80 - -h
done
# Bytes a processed console acts on: BS (a highlight redrawn at the right edge), TAB and CAN
# (the cut sequence closed); and the width, which is the buffer's.
vt_case 0x6 80 samples/build.log -l -c cyan -t src/ -c black,yellow -t "[worker-3]"
vt_case 0x6 80 - "$open_end" -t red
vt_case 0x6 80 "$work/vt-edge.txt" -t right -t 32
vt_case 0x6 100 "$work/vt-edge.txt" -t right -t 32
vt_case 0x6 80 "$work/vt-utf8.txt" -s 1 -t "rld, w" -t llo
phase_done "$vt_cases runs on a console of sequences"

echo "test-windows: $((SECONDS - script_started)) s in all"
if [ "$failures" -ne 0 ]; then
  echo "test-windows: $failures end-to-end checks failed"
  exit 1
fi
