#!/usr/bin/env bash
# Builds gmk (release) and shows it highlighting the bundled sample log, on the terminal it is
# run on.
set -euo pipefail
cd "$(dirname "$0")/.."
# gmk reads piped input only when its standard output is a terminal, so with it redirected the
# demo would show nothing but gmk's complaint that no text was given.
if [[ ! -t 1 ]]; then
  echo "demo.sh: the demo shows gmk's colours on a terminal, and gmk reads piped input only when" \
    "writing to one; run it with standard output on a terminal, not redirected or piped." >&2
  exit 1
fi
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target gmk
./build/release/app/gmk -l -c yellow -t "src/" -c white,blue -t "[ 50%]" < samples/build.log
