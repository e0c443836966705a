#!/usr/bin/env bash
# The man page: lint-clean for mandoc and groff, and in step with the program. Every option of
# gmk's help, every colour name in its colour table and every example command of the help must
# be in the man page, and its footer must name the version that gmk -V shows. The entries of
# OPTIONS are those of the options table, no more and no fewer, with its value names.
#
# Usage: man_page_test.sh MAN_PAGE GMK [OPTION_TABLE]
# OPTION_TABLE is the program that prints the options table (print_option_table.cpp); by default
# the release build's.
set -uo pipefail
page=$1 gmk=$2
table=${3:-$(dirname "$0")/../../build/release/tests/packaging/gmk_print_option_table}
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# One option a line: "-t|--glowmark|listed|STR".
table_rows=$("$table") && [[ -n $table_rows ]] || { echo "FAIL: no options from the table $table"; exit 1; }

have_mandoc=0 have_groff=0
command -v mandoc >/dev/null 2>&1 && have_mandoc=1
command -v groff >/dev/null 2>&1 && have_groff=1
((have_mandoc || have_groff)) || { echo 'neither mandoc nor groff is installed: skipped'; exit 77; }

# Lint: any message at all is a failure.
if ((have_mandoc)); then
  out=$(mandoc -T lint -W all "$page" 2>&1)
  [[ -z $out ]] || fail "mandoc -T lint -W all:"$'\n'"$out"
  echo "mandoc -T lint -W all: ${out:-clean}"
fi
if ((have_groff)); then
  out=$(groff -man -wall -z "$page" 2>&1)
  [[ -z $out ]] || fail "groff -man -wall:"$'\n'"$out"
  echo "groff -man -wall -z: ${out:-clean}"
fi

# The page as a reader sees it, in plain ASCII at 80 columns, without the overstrikes (a
# character, a backspace, a character) that make bold and underlined letters.
if ((have_mandoc)); then
  text=$(mandoc -T ascii -O width=80 "$page")
else
  text=$(groff -man -T ascii -rLL=80n "$page")
fi
text=$(sed 's/.\x08//g' <<<"$text")
# section NAME: the lines of that section, without the heading.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' <<<"$text"; }

help=$("$gmk" -h | tr -d '\r')
version_line=$("$gmk" -V | tr -d '\r')

# Footer: "Glowmark 1.0 ...", the version of gmk -V.
version=$(sed -n 's/^Glowmark \([0-9.]*\) .*/\1/p' <<<"$version_line")
[[ -n $version ]] || fail "cannot read the version from: $version_line"
tail -n 1 <<<"$text" | grep -q "^Glowmark $version " || fail "the footer does not name Glowmark $version"

# Options: each line of the help's options list names a short and/or a long option; each must
# head an entry in OPTIONS ("-t STR, --glowmark=STR").
options=$(section OPTIONS)
while IFS='|' read -r short long; do
  entry=$(grep -E '^ {7}-' <<<"$options")
  [[ -n $short ]] && ! grep -qE "^ {7}(.*, )?${short}( |,|$)" <<<"$entry" &&
    fail "OPTIONS has no entry for $short"
  [[ -n $long ]] && ! grep -qE "^ {7}(.*, )?${long}(=| |$)" <<<"$entry" &&
    fail "OPTIONS has no entry for $long"
done < <(sed -n '/^OPTIONS$/,/^---/p' <<<"$help" |
  sed -nE 's/^ +(-[^-][^, ]*)?(, )?(--[a-z-]+)?.*/\1|\3/p' | grep -vx '|')
grep -qE '^ {7}-\?' <<<"$options" && fail "the hidden -? has an entry of its own in OPTIONS"

# The first line of each entry of OPTIONS, without its indent: it starts a paragraph with a dash
# ("-t STR, --glowmark=STR"); the lines of the introduction that start with one do not.
heads=$(awk 'prev == "" && /^       -/ { sub(/^ +/, ""); print } { prev = $0 }' <<<"$options")
# The option names that an entry's first line gives, one a line: "-t" and "--glowmark".
names_of() { grep -oE -- '(^|, )--?[^ ,=]+' <<<"$1" | sed 's/^, //'; }
# The first line of the entry that names option $1; nothing when there is none.
entry_for() {
  local head
  while IFS= read -r head; do
    names_of "$head" | grep -qxF -- "$1" && { printf '%s\n' "$head"; return; }
  done <<<"$heads"
}
declare -A in_table=()
while IFS='|' read -r short long visibility value; do
  if [[ $visibility == hidden ]]; then
    for name in "$short" "$long"; do
      [[ -n $name && -n $(entry_for "$name") ]] && fail "the hidden $name has an entry of its own in OPTIONS"
    done
    continue
  fi
  for name in "$short" "$long"; do [[ -z $name ]] || in_table[$name]=1; done
  head=$(entry_for "${short:-$long}")
  [[ -n $head ]] || { fail "OPTIONS has no entry for ${short:-$long} of the options table"; continue; }
  [[ -z $short || -z $long ]] || names_of "$head" | grep -qxF -- "$long" ||
    fail "the OPTIONS entry \"$head\" does not name $long with $short"
  if [[ -n $value ]]; then
    [[ -z $short || $head == *"$short $value"* ]] || fail "the OPTIONS entry \"$head\" lacks \"$short $value\""
    [[ -z $long || $head == *"$long=$value"* ]] || fail "the OPTIONS entry \"$head\" lacks \"$long=$value\""
  fi
done <<<"$table_rows"
((${#in_table[@]} > 0)) || fail "the options table lists no option"
while IFS= read -r name; do
  [[ -n ${in_table[$name]:-} ]] || fail "OPTIONS has an entry for $name, which the options table does not list"
done < <(while IFS= read -r head; do names_of "$head"; done <<<"$heads")

# Colour names: every name of the help's colour table is in COLORS.
colors=$(section COLORS)
for name in $(sed -n '/^AVAILABLE COLORS$/,/^Color names/p' <<<"$help" | grep -oE '\b[A-Z][a-z]+([A-Z][a-z]+)*\b' |
  grep -vxE 'AVAILABLE|COLORS|Color' | sort -u); do
  grep -qw "$name" <<<"$colors" || fail "COLORS does not name $name"
done

# Examples: the help's example commands, and a tail -f one, are in EXAMPLES (a long command may
# be continued with a backslash there).
examples=$(section EXAMPLES | sed -e :a -e '/\\$/N; s/ *\\\n */ /; ta' | sed 's/^ *//')
while read -r command; do
  grep -qxF "$command" <<<"$examples" || fail "EXAMPLES lacks the help's example: $command"
done < <(sed -n 's/^    \(.*gmk .*\)/\1/p' <<<"$help" | grep -v '^Lorem')
grep -q 'tail -f .*| gmk ' <<<"$examples" || fail "EXAMPLES has no tail -f example"

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS COLORS 'EXIT STATUS' EXAMPLES NOTES; do
  grep -qx "$heading" <<<"$text" || fail "no section $heading"
done
exit_status=$(section 'EXIT STATUS')
for code in 0 1 2; do
  grep -qE "^ {7}$code " <<<"$exit_status" || fail "EXIT STATUS does not explain $code"
done
grep -q 'terminal' <<<"$(section NOTES)" || fail "NOTES do not say when colours are used"

if ((failures > 0)); then
  echo "man page: $failures failure(s)"
  exit 1
fi
echo "man page: all checks passed"
