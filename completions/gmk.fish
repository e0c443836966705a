# fish completion for gmk: the options, the colour names after -c/--colors (the background after
# a comma: -c Yellow,Dark<Tab>), and 1 or 0 after -s/--case-sensitive. Values of -t and free text
# values are the user's own words, so no file names are offered.

set -g __gmk_color_names Black DarkBlue DarkGreen DarkCyan DarkRed DarkMagenta DarkYellow Gray \
    DarkGray Blue Green Cyan Red Magenta Yellow White LightGray DarkWhite LightBlack LightBlue \
    LightGreen LightCyan LightRed LightMagenta LightYellow LightWhite Lime Fuchsia

# The colour names; once the value holds a comma, the background names after the foreground.
# The value may stand in its own word or after "--colors=" or "-c=".
function __gmk_colors
    set -l value (commandline -ct | string replace -r -- '^(--colors|-c)=' '')
    if string match -q -- '*,*' $value
        set -l foreground (string split -m 1 -- , $value)[1]
        # fish pairs the foreground with every name: Yellow,Black Yellow,DarkBlue ...
        printf '%s\n' $foreground,$__gmk_color_names
    else
        printf '%s\n' $__gmk_color_names
    end
end

# gmk takes no file names. Its short options are declared old-style (-o), because gmk neither
# groups them (-lh) nor takes a value glued to the letter (-cRed is the unknown option "cRed"),
# and fish offers both for options declared with -s.
complete -c gmk -f
complete -c gmk -o t -l glowmark -x -d 'Text to be highlighted'
complete -c gmk -o c -l colors -x -a '(__gmk_colors)' -d 'Colours of the -t options after it'
complete -c gmk -o s -l case-sensitive -x -a '1\t"case-sensitive" 0\t"ignore case"' \
    -d 'Consider the character case for the -t options after it'
complete -c gmk -o l -l log-colors -d 'Highlight words common in logs: Error, Failed, Warning, Success'
complete -c gmk -o h -l help -d 'Show the help'
complete -c gmk -o V -l version -d 'Show the version'
complete -c gmk -l license -d 'Display the license'
complete -c gmk -l home -d 'Open the home page in the default browser'
