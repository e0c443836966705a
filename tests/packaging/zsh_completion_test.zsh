#!/usr/bin/env zsh
# Drives the zsh completion of gmk in a real interactive zsh on a pseudo-terminal (zsh/zpty): each
# case types a command line and a Tab, and the test records what the completion hands to compadd.
#
# Usage: zsh zsh_completion_test.zsh COMPLETIONS_DIR [OPTION_TABLE]
# OPTION_TABLE is the program that prints the options table (print_option_table.cpp), by default
# the release build's: the options offered are those it lists.
emulate -R zsh
setopt extended_glob

zmodload zsh/zpty 2>/dev/null || { print 'zsh/zpty is missing: skipped'; exit 77 }

completions_dir=${1:A}
table=${2:-${0:A:h}/../../build/release/tests/packaging/gmk_print_option_table}
# One option a line: "-t|--glowmark|listed|STR".
table_rows=$($table) && [[ -n $table_rows ]] || { print "FAIL: no options from the table $table"; exit 1 }
zsh -n $completions_dir/_gmk || { print "FAIL: zsh -n $completions_dir/_gmk"; exit 1 }
capture=$(mktemp)
trap 'zpty -d shell 2>/dev/null; rm -f $capture' EXIT

# The shell under test: no user files, emacs keys, no listing or beeping on Tab, and a compadd
# that writes every match it adds, with its prefixes and suffix, to $capture.
zpty shell zsh -f -i
# The line editor says when it is ready: only then is the terminal in its raw mode. Keys typed
# before that meet the terminal's own line editing, where Ctrl-U erases the typed line.
zpty -w shell 'zle-line-init() { print -rn -- "<zle-ready>" }; zle -N zle-line-init'
zpty -w shell "PS1='> '; bindkey -e; unsetopt auto_list list_ambiguous beep"
zpty -w shell "fpath=(${(q)completions_dir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits; local -A opt
  builtin compadd -A hits "$@"
  zparseopts -E -A opt P: p: S: s:
  local hit
  for hit in $hits; do print -r -- "$IPREFIX${opt[-P]}${opt[-p]}$hit${opt[-s]}${opt[-S]}" >> '${(q)capture}'; done
  builtin compadd "$@"
}'
integer round=0

# Waits until the shell has done everything typed so far and its line editor is reading again:
# it prints a number that only its own arithmetic produces, so the echo of the typed command does
# not count, and then the line editor's mark.
sync_shell() {
  (( round += 1 ))
  zpty -w shell "print SYNC-\$(( $round * 7 ))"
  zpty -r shell _ "*SYNC-$(( round * 7 ))*<zle-ready>*" ||
    { print 'the shell under test went away'; exit 1 }
}
sync_shell

integer failures=0

# check EXPECTED LINE: Tab at the end of LINE must offer exactly the blank-separated EXPECTED.
check() {
  local expected=${(j: :)${(o)${=1}}} line=$2 got
  : > $capture
  zpty -n -w shell "$line"$'\t'$'\x15'
  sync_shell
  got=${(j: :)${(ou)${(f)"$(<$capture)"}}}
  if [[ $got != $expected ]]; then
    print -r -- "FAIL: $line<Tab>"
    print -r -- "  expected: $expected"
    print -r -- "  got:      $got"
    (( failures += 1 ))
  fi
}

typeset -a listed_names fields
for row in ${(f)table_rows}; do
  fields=("${(@s:|:)row}")
  # Unquoted, the empty name of an option with one name only drops out.
  [[ $fields[3] == listed ]] && listed_names+=($fields[1,2])
done
all_options=${(j: :)listed_names}
all_colors=(Black DarkBlue DarkGreen DarkCyan DarkRed DarkMagenta DarkYellow Gray DarkGray Blue Green
  Cyan Red Magenta Yellow White LightGray DarkWhite LightBlack LightBlue LightGreen LightCyan
  LightRed LightMagenta LightYellow LightWhite Lime Fuchsia)

check "$all_options" 'gmk -'
check '--colors --case-sensitive' 'gmk --c'
check "$all_options" 'gmk -l -c red -t word -'
# A foreground ends in a comma, ready for the background; the foreground stays as typed.
colors_with_comma=(${^all_colors},)
check "$colors_with_comma" 'gmk -c '
check 'Yellow,' 'gmk -c yel'
check 'Fuchsia,' 'gmk --colors fu'
check '--colors=LightBlack, --colors=LightBlue, --colors=LightCyan, --colors=LightGray,
--colors=LightGreen, --colors=LightMagenta, --colors=LightRed, --colors=LightWhite,
--colors=LightYellow, --colors=Lime,' 'gmk --colors=li'
check '-c=Cyan,' 'gmk -c=cy'
check 'Yellow,DarkBlue Yellow,DarkGreen Yellow,DarkCyan Yellow,DarkRed Yellow,DarkMagenta
Yellow,DarkYellow Yellow,DarkGray Yellow,DarkWhite' 'gmk -c Yellow,dark'
check '' 'gmk -c Red,Black,'
check '1 0' 'gmk -s '
check '--case-sensitive=1' 'gmk --case-sensitive=1'
check '' 'gmk -t '
check '' 'gmk -h -'

if (( failures > 0 )); then
  print "zsh completion: $failures failure(s)"
  exit 1
fi
print 'zsh completion: all cases passed'
