#!/usr/bin/env bash
# Builds gmk (release) and shows it highlighting the bundled sample log, on the terminal it is
# run on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target gmk
demo=(./build/release/app/gmk -l -c yellow -t "src/" -c white,blue -t "[ 50%]")
if [[ -t 1 ]]; then
  "${demo[@]}" < samples/build.log
  exit 0
fi
# gmk reads piped input only when its standard output is a terminal: redirected, the demo runs
# on a pseudo-terminal of script's (util-linux, part of every Debian), and what gmk wrote, colour
# sequences and all, goes where standard output goes.
echo "demo.sh: standard output is no terminal; gmk runs on a pseudo-terminal, and its colours" \
  "show where this output is shown on a terminal (cat it)." >&2
command=$(printf '%q ' "${demo[@]}")
script --quiet --return --command "$command < samples/build.log" /dev/null
