#!/usr/bin/env bash
# Drives the bash completion function of gmk the way bash does on Tab: COMP_WORDS and COMP_CWORD
# set, the function called, COMPREPLY read. Runs without the bash-completion package's helpers
# and, when that package is installed, a second time with it loaded.
#
# Usage: bash_completion_test.sh COMPLETION_FILE [GMK [OPTION_TABLE]]
# With GMK, every colour name offered after -c is also given to gmk on a terminal, which must
# colour the text with it: a misspelt name in the completion would be a colour gmk ignores.
# OPTION_TABLE is the program that prints the options table (print_option_table.cpp), by default
# the release build's: the options offered are those it lists, and those that take a value are
# followed by their values instead of the options.
set -uo pipefail

completion_file=$1
gmk=${2:-}
table=${3:-$(dirname "$0")/../../build/release/tests/packaging/gmk_print_option_table}
failures=0

# One option a line: "-t|--glowmark|listed|STR".
table_rows=$("$table") && [[ -n $table_rows ]] || { echo "FAIL: no options from the table $table"; exit 1; }

# Calls the completion function for the command line made of the given words; the last word is
# the one under the cursor.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _gmk
}

# Prints the sorted answers, one line, for the given words.
answers() {
  complete_words "$@"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# Prints, one line, the options the completion sets with compopt for the given words (compopt
# itself works only while bash completes, so it is stood in for here).
asked_options() {
  local asked=()
  # shellcheck disable=SC2317 # called by the completion
  compopt() { asked+=("$*"); }
  complete_words "$@"
  unset -f compopt
  printf '%s\n' "${asked[@]}" | paste -sd ' '
}

# check_asked EXPECTED WORD...: the compopt options set for WORD... must be EXPECTED.
check_asked() {
  local expected=$1
  shift
  local got
  got=$(asked_options "$@")
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: %s<Tab> sets options\n  expected: %s\n  got:      %s\n' "$*" "$expected" "$got"
    failures=$((failures + 1))
  fi
}

# Files for the cases after a redirection, made afresh for each run.
files=$(mktemp -d) || exit 1
trap 'rm -rf "$files"' EXIT
mkdir "$files/bigdir"
touch "$files/big1.txt" "$files/big2.txt" "$files/other.log" "$files/bigdir/two words.log"
all_files='big1.txt big2.txt bigdir other.log'

# check EXPECTED WORD...: the answers for WORD... must be EXPECTED (sorted, blank-separated).
check() {
  local expected=$1
  shift
  local got
  got=$(answers "$@")
  expected=$(printf '%s\n' $expected | sort | paste -sd ' ')
  if [[ $got != "$expected" ]]; then
    printf 'FAIL: %s<Tab>\n  expected: %s\n  got:      %s\n' "$*" "$expected" "$got"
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

run_cases() {
  # Options: all of them, none hidden ones; matched case-sensitively as the parser does.
  check "$all_options" gmk ''
  # After each option, its value when it takes one, the options again when it does not.
  local short long visibility value name
  while IFS='|' read -r short long visibility value; do
    [[ $visibility == listed ]] || continue
    for name in "$short" "$long"; do
      [[ -z $name ]] && continue
      if [[ -z $value ]]; then
        check "$all_options" gmk "$name" ''
      elif [[ $(answers gmk "$name" '') == $(printf '%s\n' $all_options | sort | paste -sd ' ') ]]; then
        printf 'FAIL: %s <Tab> offers the options, but %s takes a value\n' "gmk $name" "$name"
        failures=$((failures + 1))
      fi
    done
  done <<<"$table_rows"
  check "$all_options" gmk -
  check '--colors --case-sensitive' gmk --c
  check '-V' gmk -V
  check '' gmk -v
  check '' gmk '-?'
  check '--license --log-colors' gmk --l
  check "$all_options" gmk -l -c red -t word -

  # Colour names after -c and --colors, ignoring case, with every spelling of the value.
  check "$all_colors" gmk -c ''
  check "$all_colors" gmk --colors ''
  check 'Yellow' gmk -c yel
  check 'Lime LightBlack LightBlue LightCyan LightGray LightGreen LightMagenta LightRed
LightWhite LightYellow' gmk --colors li
  check 'DarkRed' gmk -t x -c DARKR
  check "$all_colors" gmk -c =
  check 'Fuchsia' gmk --colors = fu
  check '--colors=Green' gmk --colors=gre
  check '-c=Cyan' gmk -c=cy

  # Foreground and background pairs: the foreground stays as typed.
  check 'yellow,DarkBlue yellow,DarkGreen yellow,DarkCyan yellow,DarkRed yellow,DarkMagenta
yellow,DarkYellow yellow,DarkGray yellow,DarkWhite' gmk -c yellow,dark
  check "$(printf 'Red,%s ' $all_colors)" gmk -c Red,
  check '--colors=White,Black' gmk --colors=White,bla
  check ',Blue' gmk -c ,blu
  check '' gmk -c Red,Black,
  check '' gmk -c orange

  # The case switch takes 1 or 0 only.
  check '1 0' gmk -s ''
  check '1' gmk --case-sensitive 1
  check '0' gmk -s = 0
  check '' gmk -s yes

  # Texts are the user's own: nothing is offered for them, not even file names.
  check '' gmk -t ''
  check '' gmk --glowmark = ''
  check '' gmk x
  check '' gmk --glowmark ''
  check '' gmk -t word x
  check '--colors --case-sensitive' gmk -t --c

  # An empty word where no value is due: the options.
  check "$all_options" gmk -c red ''
  check "$all_options" gmk -l ''
  check "$all_options" gmk "Lorem ipsum" ''

  redirection_cases
}

# After a redirection the shell wants a file, whatever gmk's arguments before it. Bash splits "<"
# and ">" off the name ("<big1" gives "<" and "big1", "2>log" gives "2", ">" and "log").
redirection_cases() {
  cd "$files" || exit 1
  check 'big1.txt' gmk -l '<' big1
  check 'big1.txt big2.txt bigdir' gmk '<' big
  check "$all_files" gmk -l '<' ''
  check "$all_files" gmk -l '<'
  check 'other.log' gmk '>' o
  check 'other.log' gmk -l '>>' o
  check 'other.log' gmk 2 '>' o
  check 'other.log' gmk '<>' o
  check "$all_files" gmk -c '<' ''
  check 'big1.txt' gmk -t word -c red '<' big1
  check_asked '-o filenames' gmk '<' big
  # The name as typed: escaped or quoted blanks, and the directory it names.
  check 'bigdir/two words.log' gmk '<' 'bigdir/two\ w'
  check 'bigdir/two words.log' gmk '<' "'bigdir/two w"
  check 'bigdir/two words.log' gmk '<' '"bigdir/two w'
  # No file for a here-document or a here-string, and gmk's arguments again after the file.
  check '' gmk '<<' big
  check '' gmk '<<<' big
  check "$all_options" gmk '<' big1.txt ''
  check 'Yellow' gmk '<' big1.txt -c yel
  cd - >/dev/null || exit 1
}

# shellcheck source=/dev/null
source "$completion_file"
if [[ $(complete -p gmk 2>/dev/null) != *'-F _gmk'* ]]; then
  echo "FAIL: sourcing $completion_file does not register _gmk for gmk"
  failures=$((failures + 1))
fi

run_cases
# A COMP_WORDBREAKS without "=" leaves "--colors=gre" as one word; the same cases still hold.
saved_breaks=$COMP_WORDBREAKS
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
check '--colors=Green' gmk --colors=gre
check '-s=1 -s=0' gmk -s=
# Without "<" and ">", operator and name are one word, and so is every answer: quoted by the
# completion, which bash then leaves alone, and a directory marked and left open.
COMP_WORDBREAKS=${COMP_WORDBREAKS//[<>]/}
cd "$files" || exit 1
check '<big1.txt' gmk -l '<big1'
check '2>>other.log' gmk '2>>o'
check '<bigdir/two\ words.log' gmk '<bigdir/two\ w'
check "$(printf '>%s ' big1.txt big2.txt bigdir/ other.log)" gmk '>'
check '<bigdir/' gmk '<bigd'
check_asked '-o nospace' gmk '<bigd'
check_asked '' gmk '<big1'
check '' gmk '<<big'
cd - >/dev/null || exit 1
COMP_WORDBREAKS=$saved_breaks

if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  # Loaded together with the bash-completion package, as on a user's machine.
  # shellcheck source=/dev/null
  source /usr/share/bash-completion/bash_completion
  # shellcheck source=/dev/null
  source "$completion_file"
  run_cases
fi

if [[ -n $gmk ]]; then
  # The options offered are exactly those of gmk's help.
  help_options=$("$gmk" -h | tr -d '\r' | sed -n '/^OPTIONS$/,/^---/p' |
    grep -oE '^ +(-[^-][^, ]*)?(, )?(--[a-z-]+)?' | grep -oE -- '-[^ ,]+' | sort | paste -sd ' ')
  [[ -n $help_options ]] || { echo "FAIL: no options found in the help of $gmk"; failures=$((failures + 1)); }
  check "$help_options" gmk -

  # Every offered colour name must be one that gmk turns into a colour on a terminal ("script"
  # gives it one): the text wrapped in one SGR sequence and the reset. A name gmk does not know
  # leaves the text plain.
  shopt -s extglob
  for name in $(answers gmk -c ''); do
    out=$(script -qec "'$gmk' word -c '$name' -t word" /dev/null </dev/null)
    if [[ $out != $'\e['+([0-9])'mword'$'\e[0m' ]]; then
      printf 'FAIL: gmk does not colour with the offered name %s: %q\n' "$name" "$out"
      failures=$((failures + 1))
    fi
  done
  for pair in $(answers gmk -c Yellow,); do
    out=$(script -qec "'$gmk' word -c '$pair' -t word" /dev/null </dev/null)
    if [[ $out != $'\e[93;'+([0-9])'mword'$'\e[0m' ]]; then
      printf 'FAIL: gmk does not colour both sides with the offered pair %s: %q\n' "$pair" "$out"
      failures=$((failures + 1))
    fi
  done
fi

if ((failures > 0)); then
  echo "bash completion: $failures failure(s)"
  exit 1
fi
echo "bash completion: all cases passed"
