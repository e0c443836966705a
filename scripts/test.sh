#!/usr/bin/env bash
# Builds everything (release) and runs every test. The packaging tests skip themselves where
# their tools are missing, so those are installed here with the build tools (dpkg-dev, lintian,
# mandoc and groff, bash-completion, zsh, fish); a test that still skips itself is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh dpkg-dev lintian mandoc groff-base bash-completion zsh fish
cmake --preset release >/dev/null
cmake --build --preset release
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --preset release -j "$(nproc)" | tee "$log"
if grep -q '^The following tests did not run:' "$log"; then
  echo "test.sh: the tests listed above skipped themselves; every test must run here" >&2
  exit 1
fi
