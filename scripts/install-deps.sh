#!/usr/bin/env bash
# Installs what building and testing Glowmark needs, where it is missing: a C++ compiler, CMake,
# Ninja, GoogleTest, and the terminal emulators that judge gmk's screens in the end-to-end tests:
# Debian's Python 3 with pyte, libvterm, and node with xterm.js (scripts/install-test-emulators.sh).
# Extra Debian package names may be passed as arguments.
# Uses apt-get (Debian/Ubuntu); as root directly, otherwise through sudo.
set -euo pipefail

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
[ -x /usr/bin/python3 ] || missing+=(python3)
[ -f /usr/lib/python3/dist-packages/pyte/__init__.py ] || missing+=(python3-pyte)
[ -f /usr/include/vterm.h ] || missing+=(libvterm-dev)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exec bash "$(dirname "$0")/install-test-emulators.sh"

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "install-deps: no apt-get here; please install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
bash "$(dirname "$0")/install-test-emulators.sh"
