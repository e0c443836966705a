#!/usr/bin/env bash
# Cross-builds the arm64 Linux flavour with g++-aarch64-linux-gnu and tests it under qemu-user:
# the whole unit-test suite, then gmk end to end against the bytes of the x86-64 build, on a
# pseudo-terminal (colour sequences included) and through a pipe, over a generated log.
# Installs the cross compiler, qemu-user and the GoogleTest sources when they are missing
# (apt-get; sudo when not root).
# GMK_LINUX_GMK may name the x86-64 gmk to compare with; by default the release preset's, which
# is built (or brought up to date) first. The log generator and the pty runner come from the
# benchmarks tree (build/benchmarks, configured as CI does when it is not there). GMK_JOBS caps the build's and the
# tests' parallel jobs (default: every processor this script may use).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${GMK_JOBS:-$(nproc)}
phase_started=$SECONDS
script_started=$SECONDS
phase_done() {
  echo "test-arm64: $1 took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

echo "=== arm64: tools"
bash scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user googletest
phase_done "installing"

echo "=== arm64: cross-build"
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$jobs"
phase_done "cross-building"

echo "=== arm64: unit tests under qemu"
ctest --preset arm64 -j "$jobs"
phase_done "unit tests"

echo "=== arm64: x86-64 gmk and the bench tools"
# Built here even when they exist (nothing to do when they are up to date): bytes compared with
# a stale x86-64 gmk would tell nothing about arm64.
linux_gmk=${GMK_LINUX_GMK:-build/release/app/gmk}
if [ -z "${GMK_LINUX_GMK:-}" ]; then
  [ -f build/release/build.ninja ] || cmake --preset release >/dev/null
  cmake --build --preset release --target gmk -j "$jobs"
fi
bench=build/benchmarks/bench
if [ ! -f build/benchmarks/build.ninja ]; then
  bash scripts/install-deps.sh libbenchmark-dev
  cmake -S . -B build/benchmarks -G Ninja -DCMAKE_BUILD_TYPE=Release -DGMK_WARNINGS_AS_ERRORS=ON \
    -DGMK_BUILD_TESTS=OFF -DGMK_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build build/benchmarks --target gmk_gen_log gmk_pty_run -j "$jobs"
phase_done "host tools"

echo "=== arm64: gmk end to end against the x86-64 build"
arm64_gmk=(qemu-aarch64 -L /usr/aarch64-linux-gnu build/arm64/app/gmk)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The command line as the messages show it, quoted as a shell would take it (bytes that are no
# UTF-8 escaped), cut short when it is long.
shown() {
  local line=
  [ $# -eq 0 ] || printf -v line ' %q' "$@"
  line="gmk$line"
  [ ${#line} -le 120 ] || line="${line:0:100}... ($# arguments)"
  printf '%s' "$line"
}

# Runs a program on a pseudo-terminal with standard input from a file (/dev/null: none) and
# saves every byte it writes there, standard error included; prints its exit code.
run_on_pty() {
  local input=$1 out=$2
  shift 2
  local stats
  stats=$("$bench/gmk-pty-run" --stdin "$input" --save "$out" -- "$@")
  [[ $stats =~ exit=([0-9]+) ]] || { echo "no exit code from gmk-pty-run: $stats" >&2; return 1; }
  echo "${BASH_REMATCH[1]}"
}

# on_pty INPUT ARG...: both builds on a terminal; exit codes and bytes must be the same.
on_pty() {
  local input=$1
  shift
  local x86_code arm64_code
  x86_code=$(run_on_pty "$input" "$work/x86.out" "$linux_gmk" "$@")
  arm64_code=$(run_on_pty "$input" "$work/arm64.out" "${arm64_gmk[@]}" "$@")
  if [ "$x86_code" -ne "$arm64_code" ]; then
    fail "$(shown "$@") on a terminal: exit code $arm64_code on arm64, $x86_code on x86-64"
  elif ! cmp -s "$work/x86.out" "$work/arm64.out"; then
    fail "$(shown "$@") on a terminal: the bytes differ"
    cmp "$work/x86.out" "$work/arm64.out" || true
  else
    echo "same $(stat -c %s "$work/arm64.out") bytes on a terminal, exit code $arm64_code: $(shown "$@")"
  fi
}

# Runs a program with standard input from a file and standard output through a pipe into a
# file; returns the program's exit code.
run_piped() {
  local input=$1 out=$2 err=$3
  shift 3
  "$@" <"$input" 2>"$err" | cat >"$out"
  return "${PIPESTATUS[0]}"
}

# piped INPUT ARG...: both builds with standard output on a pipe; exit codes, standard output
# and standard error must be the same.
piped() {
  local input=$1
  shift
  local x86_code=0 arm64_code=0
  run_piped "$input" "$work/x86.out" "$work/x86.err" "$linux_gmk" "$@" || x86_code=$?
  run_piped "$input" "$work/arm64.out" "$work/arm64.err" "${arm64_gmk[@]}" "$@" || arm64_code=$?
  if [ "$x86_code" -ne "$arm64_code" ]; then
    fail "$(shown "$@") through a pipe: exit code $arm64_code on arm64, $x86_code on x86-64"
  elif ! cmp -s "$work/x86.out" "$work/arm64.out" || ! cmp -s "$work/x86.err" "$work/arm64.err"; then
    fail "$(shown "$@") through a pipe: the bytes differ"
  else
    echo "same $(stat -c %s "$work/arm64.out") bytes through a pipe, exit code $arm64_code: $(shown "$@")"
  fi
}

log=$work/app.log
"$bench/gmk-gen-log" 4M >"$log"
utf8=$work/utf8.txt
printf 'Grüße aus Köln, STRASSE und straße; ÆRØ ærø, Ελλάδα ελλάδα, café CAFÉ, 東京\n%s\n' \
  "ascii words long enough for whole blocks: abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOP" >"$utf8"
printf 'bytes that are no UTF-8: \xff\xfe \xc3 \xe2\x82 caf\xc3\xa9 \x80\x7f end\n' >>"$utf8"
# Input that brings its own colours, a hyperlink and sequences cut short.
coloured=$work/coloured.txt
printf 'x \e[31mred\e[0m 31 y\n\e[01;31m\e[Kerror:\e[m\e[K K\n\e[33mWARN the Error here\e[0m\n' \
  >"$coloured"
printf '\e]8;;http://e.com/Error\e\\Error\e]8;;\e\\ \e[38;5;196mErr\e[1mor\e[3\n1m Error\e\n' \
  >>"$coloured"
# The benchmarks' terms: fifty plain ones, and a sweep whose terms carry their own -s.
watch_args=()
while IFS= read -r term; do watch_args+=(-t "$term"); done < <("$bench/gmk-gen-log" --terms)
sweep_args=()
while IFS=$'\t' read -r sensitive term; do
  sweep_args+=(-s "$sensitive" -t "$term")
done < <("$bench/gmk-gen-log" --sweep-terms 400)

on_pty /dev/null -V
on_pty /dev/null -h
on_pty /dev/null
on_pty /dev/null -x -t
on_pty /dev/null --no-such-option "some text"
on_pty /dev/null "Lorem ipsum dolor" "sit amet"
on_pty /dev/null "Lorem ipsum dolor sit amet..." -t ipsum -t amet
on_pty /dev/null "Lorem ipsum dolor sit amet..." -c yellow,darkred -t ipsum -c black,lime -t dolor
on_pty /dev/null "some a" -t a -s yes
on_pty "$log" -t error -t warn -t timeout -t user
on_pty "$log" -s 1 -t Error -s=0 -t WARN -s 1 -t id=
on_pty "$log" -c White,DarkBlue -t GET -c lightred -t 500 -c Fuchsia,Lime -t ms
on_pty "$log" -l
on_pty "$log" -l -c cyan -t job -c black,yellow -t München
on_pty "$log" "${watch_args[@]}"
on_pty "$log" "${sweep_args[@]}"
on_pty "$utf8" -t straße -t köln -t ελλάδα -t CAFÉ -t xyz
on_pty "$utf8" -s 1 -t ÆRØ -s 0 -t é -t $'\xc3' -t $'\xff\xfe'
on_pty /dev/null $'caf\xc3\xa9 \xff high bytes \x80' -t $'\xc3\xa9' -c red -t $'\x80'
on_pty "$coloured" -l -t 31 -t K -c yellow -t or
# Without a terminal the text is written plain, and piped input is not read.
log_head=$(head -n 300 "$log")
piped /dev/null "$log_head" -l -t user
piped /dev/null "$log_head" "${watch_args[@]}"
piped /dev/null "$(cat "$utf8")" -t straße -s 1 -t CAFÉ
piped "$log" -l
piped /dev/null -h
piped /dev/null -x
phase_done "end-to-end runs"

echo "test-arm64: $((SECONDS - script_started)) s in all"
if [ "$failures" -ne 0 ]; then
  echo "test-arm64: $failures end-to-end checks failed"
  exit 1
fi
