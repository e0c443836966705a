#!/usr/bin/env bash
# Builds the release preset, makes the .deb and the .tar.gz (left in build/release/packages),
# installs the .deb into a scratch root and runs it, and checks the package with lintian, the
# `cmake --install` tree, the man page (mandoc and groff lint) and the bash, zsh and fish
# completions. Installs what it needs with apt-get when missing (apt-get update first; sudo only
# when not root). Exits non-zero when any check fails; here a skipped check is a failure too,
# since every tool has been installed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

bash scripts/install-deps.sh dpkg-dev lintian mandoc groff-base bash-completion zsh fish || exit 1
cmake --preset release >/dev/null || exit 1
cmake --build --preset release || exit 1

build=build/release
gmk=$build/app/gmk
# The options table, one option a line, that the man page and the completions are checked against.
table=$build/tests/packaging/gmk_print_option_table
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "test-packaging: no project version in $build/CMakeCache.txt"; exit 1; }
rm -rf "$build/packages"

passed=0 failed=0
run() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "--- $name FAILED (exit code $?)"
    failed=$((failed + 1))
  fi
}

run deb bash tests/packaging/package_test.sh cpack "$build" "$version" "$build/packages"
run install bash tests/packaging/install_test.sh cmake "$build" "$version"
run man-page bash tests/packaging/man_page_test.sh docs/gmk.1 "$gmk" "$table"
run bash-completion bash tests/packaging/bash_completion_test.sh completions/gmk.bash "$gmk" "$table"
run zsh-completion zsh tests/packaging/zsh_completion_test.zsh completions "$table"
run fish-completion bash tests/packaging/fish_completion_test.sh completions/gmk.fish "$table"

echo "=== packages"
ls -l "$build"/packages/glowmark* 2>/dev/null
echo "packaging: $passed passed, $failed failed"
((failed == 0))
