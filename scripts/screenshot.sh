#!/usr/bin/env bash
# Regenerates docs/screenshot.png: gmk highlighting samples/build.log in a real terminal, xterm on
# a virtual X server (Xvfb), captured with ImageMagick's import. Everything comes from Debian's
# packages and is installed with apt-get when missing (sudo only when not root).
#
# Usage: scripts/screenshot.sh [OUTPUT.png]      (default docs/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")

bash scripts/install-deps.sh xvfb xterm imagemagick fonts-dejavu-core
cmake --preset release >/dev/null
cmake --build --preset release --target gmk

# The command as the picture shows it, run as shown: gmk is found on PATH.
command='gmk -l -c cyan -t src/ -c black,yellow -t "[worker-3]" < samples/build.log'
export PATH="$PWD/build/release/app:$PATH"

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number that is free: Xvfb picks it and writes it to file descriptor 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { cat "$work/xvfb.log"; echo "screenshot: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# What runs in the terminal: a prompt, the command, its output, the next prompt; then it waits
# to be photographed. The cursor is hidden so that it does not sit in the picture.
cat >"$work/session.sh" <<EOF
printf '\033[?25l\033[32m~/glowmark\033[0m\$ %s\n' $(printf %q "$command")
cd '$PWD'
$command
printf '\033[32m~/glowmark\033[0m\$ '
touch '$work/ready'
exec sleep 600
EOF

xterm -T gmk-screenshot -geometry 98x27+0+0 -fa 'DejaVu Sans Mono' -fs 11 \
  -bg '#1d1f21' -fg '#d8d8d8' -b 14 +sb -bc -xrm 'XTerm*cursorBlink: false' \
  -e bash "$work/session.sh" &
pids+=($!)
for _ in $(seq 200); do [[ -e $work/ready ]] && break; sleep 0.1; done
[[ -e $work/ready ]] || { echo "screenshot: the terminal did not finish" >&2; exit 1; }
sleep 1 # let xterm paint the last lines

# No time stamps in the file, so that an unchanged picture gives an unchanged file.
import -window gmk-screenshot -define png:exclude-chunks=date,time +set date:create \
  +set date:modify "$out"
echo "screenshot: wrote $out ($(identify -format '%wx%h' "$out"))"
