#!/usr/bin/env bash
# Asks fish what it would offer on Tab (complete -C) with the gmk completion loaded, and checks
# the answers. fish matches the typed word against the candidates itself, ignoring case while the
# word is all lower case.
#
# Usage: fish_completion_test.sh COMPLETION_FILE [OPTION_TABLE]
# OPTION_TABLE is the program that prints the options table (print_option_table.cpp), by default
# the release build's: the options offered are those it lists.
set -uo pipefail

command -v fish >/dev/null 2>&1 || { echo 'fish is missing: skipped'; exit 77; }

completion_file=$1
table=${2:-$(dirname "$0")/../../build/release/tests/packaging/gmk_print_option_table}
failures=0

# One option a line: "-t|--glowmark|listed|STR".
table_rows=$("$table") && [[ -n $table_rows ]] || { echo "FAIL: no options from the table $table"; exit 1; }

fish -n "$completion_file" || { echo "FAIL: fish -n $completion_file"; exit 1; }

# check EXPECTED LINE: Tab at the end of LINE must offer exactly the blank-separated EXPECTED.
check() {
  local expected got
  expected=$(printf '%s\n' $1 | sort | paste -sd ' ')
  got=$(fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completion_file" "$2" |
    cut -f1 | sort | paste -sd ' ')
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: %s<Tab>\n  expected: %s\n  got:      %s\n' "$2" "$expected" "$got"
    failures=$((failures + 1))
  fi
}

all_options=$(while IFS='|' read -r short long visibility _; do
  [[ $visibility == listed ]] || continue
  for name in "$short" "$long"; do [[ -z $name ]] || printf '%s\n' "$name"; done
done <<<"$table_rows" | paste -sd ' ')
all_colors='Black DarkBlue DarkGreen DarkCyan DarkRed DarkMagenta DarkYellow Gray DarkGray Blue
Green Cyan Red Magenta Yellow White LightGray DarkWhite LightBlack LightBlue LightGreen LightCyan
LightRed LightMagenta LightYellow LightWhite Lime Fuchsia'

check "$all_options" 'gmk -'
check '--colors --case-sensitive' 'gmk --c'
check "$all_options" 'gmk -l -c red -t word -'
# gmk groups no short options and takes no value glued to the letter: neither is offered.
check '-l' 'gmk -l'
check '-c' 'gmk -c'

check "$all_colors" 'gmk -c '
check 'Yellow' 'gmk -c yel'
check 'Fuchsia' 'gmk --colors fu'
check '--colors=Green' 'gmk --colors=Gre'
check "$(printf 'Red,%s ' $all_colors)" 'gmk -c Red,'
check 'yellow,DarkBlue yellow,DarkGreen yellow,DarkCyan yellow,DarkRed yellow,DarkMagenta
yellow,DarkYellow yellow,DarkGray yellow,DarkWhite' 'gmk -c yellow,dark'
check '--colors=Red,Black --colors=Red,Blue' 'gmk --colors=Red,Bl'
check '' 'gmk -c Red,Black,'

check '1 0' 'gmk -s '
check '1 0' 'gmk --case-sensitive '

# Texts are the user's own: no file names.
check '' 'gmk -t '
check '' 'gmk '

if ((failures > 0)); then
  echo "fish completion: $failures failure(s)"
  exit 1
fi
echo 'fish completion: all cases passed'
