#!/bin/sh
# Runs a command with its standard output on a pseudo-terminal and ends with its exit code.
# Under wine a program gets a real console only when its standard output is a terminal. Wine
# draws that console on the terminal, so what arrives there is a redrawn screen: it is kept in a
# log and shown only when the command fails, stripped of its control sequences.
#   run-on-terminal.sh LOG PROGRAM [ARGUMENT...]
log=$1
shift
command=
for word in "$@"; do
  command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
status=0
script -qfec "$command" /dev/null </dev/null >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  # A blank is drawn as a cursor step (ESC [ n C); every other sequence is dropped.
  perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\e[()][A-Za-z0-9]//g' \
    "$log" | tr -d '\r'
  echo "exit code $status"
fi
exit "$status"
