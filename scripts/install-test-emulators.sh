#!/usr/bin/env bash
# Installs xterm.js's headless build, one of the terminal emulators that judge gmk's screens in
# the tests, from the npm registry into build/emulators (node and npm come from
# scripts/install-deps.sh, which runs this). Does nothing when that version is there already.
set -euo pipefail
cd "$(dirname "$0")/.."

version=6.0.0
folder=build/emulators
package="$folder/node_modules/@xterm/headless/package.json"

if [ -f "$package" ] && grep -q "\"version\": \"$version\"" "$package"; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "install-test-emulators: npm is missing: bash scripts/install-deps.sh installs it" >&2
  exit 1
fi
echo "install-test-emulators: installing @xterm/headless $version into $folder"
mkdir -p "$folder"
npm install --prefix "$folder" --no-save --no-audit --no-fund --ignore-scripts --loglevel=error \
  "@xterm/headless@$version"
