# bash completion for gmk                                        -*- shell-script -*-
#
# Completes the options, the colour names after -c/--colors (also the background after a comma:
# -c Yellow,Dark<Tab>), and 1 or 0 after -s/--case-sensitive. Values of -t and free text values
# are the user's own words, so nothing is offered for them, not even file names.
#
# Works on its own, without the bash-completion package: bash splits "--colors=red" into
# "--colors", "=" and "red" (= is in COMP_WORDBREAKS), and both that form and the unsplit one are
# handled here.

_gmk_color_names='Black DarkBlue DarkGreen DarkCyan DarkRed DarkMagenta DarkYellow Gray DarkGray
Blue Green Cyan Red Magenta Yellow White LightGray DarkWhite LightBlack LightBlue LightGreen
LightCyan LightRed LightMagenta LightYellow LightWhite Lime Fuchsia'

# Appends to COMPREPLY every word of $2 that begins with $1, ignoring case, prefixed with $3.
_gmk_add_matches()
{
    local word lowered=${1,,}
    for word in $2; do
        [[ ${word,,} == "$lowered"* ]] && COMPREPLY+=("$3$word")
    done
}

_gmk()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if [[ $cur == = ]]; then
        # "-c=" split by bash, the cursor right after the "=".
        _gmk_value "$prev" ''
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        # "-c=Yel" split by bash: the option stands two words back.
        _gmk_value "${COMP_WORDS[COMP_CWORD - 2]}" "$cur"
    elif [[ $cur == -*=* || $cur == /*=* ]]; then
        # "=" not in COMP_WORDBREAKS: "--colors=Yel" is one word, and so is every answer.
        local option=${cur%%=*}= i
        _gmk_value "${cur%%=*}" "${cur#*=}"
        for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=$option${COMPREPLY[i]}; done
    elif [[ $cur == -* ]] || { [[ -z $cur ]] && ! _gmk_takes_value "$prev"; }; then
        # A word with a dash is an option, also right after -t, -c or -s: a value cannot begin
        # with one (unless quoted). An empty word where no value is due gets the options too.
        # Options are case-sensitive and matched as typed.
        mapfile -t COMPREPLY < <(compgen -W '-t --glowmark -c --colors -s --case-sensitive
-l --log-colors -h --help -V --version --license --home' -- "$cur")
    else
        _gmk_value "$prev" "$cur"
    fi
    return 0
}

# Succeeds when option $1, as written on the command line, takes a value.
_gmk_takes_value()
{
    case $1 in
        -t | /t | --glowmark | -c | /c | --colors | -s | /s | --case-sensitive) return 0 ;;
    esac
    return 1
}

# Fills COMPREPLY with the values of option $1 that begin with $2; nothing for other options.
_gmk_value()
{
    case $1 in
        -c | /c | --colors)
            # Foreground and background: after the comma, complete the background and keep the
            # foreground as typed.
            if [[ $2 == *,* ]]; then
                _gmk_add_matches "${2#*,}" "$_gmk_color_names" "${2%%,*},"
            else
                _gmk_add_matches "$2" "$_gmk_color_names" ''
            fi
            ;;
        -s | /s | --case-sensitive)
            _gmk_add_matches "$2" '1 0' ''
            ;;
    esac
}

complete -F _gmk gmk
