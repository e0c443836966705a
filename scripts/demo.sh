#!/usr/bin/env bash
# Builds gmk (release) and shows it highlighting the bundled sample log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target gmk
./build/release/app/gmk -l -c yellow -t "src/" -c white,blue -t "[ 50%]" < samples/build.log
