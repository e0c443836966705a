#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the files land where users and package managers look
# for them, and the installed gmk runs.
#
# Usage: install_test.sh CMAKE BUILD_DIR VERSION
set -uo pipefail
cmake=$1 build=$2 version=$3
source "$(dirname "$0")/tree_checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
check_tree "$work/prefix"
check_version "$work/prefix/bin/gmk" "$version"

echo "installed tree:"
(cd "$work/prefix" && find . -mindepth 1 | sort | sed 's/^/  /')
if ((failures > 0)); then
  echo "install: $failures failure(s)"
  exit 1
fi
echo "install: all checks passed"
