# Checks shared by the install and the package tests; sourced, not run. Each check prints a FAIL
# line and counts it in $failures.

failures=0

fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# expect_file PATH MODE: a regular file with these permission bits (octal, as stat prints them).
expect_file() {
  if [[ ! -f $1 || -L $1 ]]; then
    fail "missing file $1"
  elif [[ $(stat -c %a "$1") != "$2" ]]; then
    fail "$1 has mode $(stat -c %a "$1"), expected $2"
  fi
}

# check_tree PREFIX: the files an installation of gmk puts under PREFIX (/usr for the package).
check_tree() {
  local p=$1
  expect_file "$p/bin/gmk" 755
  expect_file "$p/share/man/man1/gmk.1.gz" 644
  expect_file "$p/share/bash-completion/completions/gmk" 644
  expect_file "$p/share/zsh/site-functions/_gmk" 644
  expect_file "$p/share/fish/vendor_completions.d/gmk.fish" 644
  expect_file "$p/share/doc/glowmark/LICENSE" 644
  expect_file "$p/share/doc/glowmark/copyright" 644
  expect_file "$p/share/doc/glowmark/changelog.gz" 644
  if [[ ! -L $p/share/zsh/vendor-completions/_gmk || ! -f $p/share/zsh/vendor-completions/_gmk ]]; then
    fail "share/zsh/vendor-completions/_gmk is not a link to the zsh completion"
  fi
  local gz
  for gz in "$p/share/man/man1/gmk.1.gz" "$p/share/doc/glowmark/changelog.gz"; do
    [[ -f $gz ]] && ! gzip -t "$gz" 2>/dev/null && fail "$gz is not a valid gzip file"
  done
  [[ -f $p/share/man/man1/gmk.1.gz ]] && ! zcat "$p/share/man/man1/gmk.1.gz" | grep -q '^\.SH OPTIONS' &&
    fail "gmk.1.gz does not hold the man page"
  if [[ -f $p/share/doc/glowmark/copyright ]]; then
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
      "$p/share/doc/glowmark/copyright" || fail "copyright is not in the machine-readable format"
    grep -q '^ Permission is hereby granted' "$p/share/doc/glowmark/copyright" ||
      fail "copyright does not carry the license text"
  fi
  return 0
}

# check_version GMK VERSION: GMK -V writes the one version line, CR LF included.
check_version() {
  local expected got
  expected=$(printf 'Glowmark %s [Linux %s-bit] (2020.10.13)\r\n' "$2" "$(getconf LONG_BIT)" | od -An -c)
  got=$("$1" -V | od -An -c)
  [[ $got == "$expected" ]] || fail "$1 -V wrote:$got"$'\n'"  expected:$expected"
}
