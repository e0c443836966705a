# bash completion for gmk                                        -*- shell-script -*-
#
# Completes the options, the colour names after -c/--colors (also the background after a comma:
# -c Yellow,Dark<Tab>), and 1 or 0 after -s/--case-sensitive. Values of -t and free text values
# are the user's own words, so nothing is offered for them, not even file names. File names are
# offered where the shell wants one: after a redirection (gmk -l < big1<Tab>, >>log<Tab>).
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

    if _gmk_is_redirection "$prev"; then
        # "< big1", and "<big1" too: bash splits the operator off the name.
        _gmk_files '' "$cur"
    elif [[ $cur =~ $_gmk_redirection_word ]]; then
        # The cursor right after "<" or ">", or, with "<" and ">" left out of COMP_WORDBREAKS,
        # operator and name in one word: what bash did not split off stays before every answer.
        local operator=${cur%"${BASH_REMATCH[2]}"}
        _gmk_files "${operator##*["$COMP_WORDBREAKS"]}" "${BASH_REMATCH[2]}"
    elif [[ $cur == = ]]; then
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

# Succeeds when word $1 is a redirection to or from a file, as bash splits it off the file name:
# "<", ">", ">>" or "<>" (a descriptor before it, as in 2>, is a word of its own).
_gmk_is_redirection()
{
    case $1 in
        '<' | '>' | '>>' | '<>') return 0 ;;
    esac
    return 1
}

# A word that begins with a redirection, the file name after it in BASH_REMATCH[2]. "<<" and
# "<<<" take no file and do not match.
_gmk_redirection_word='^[0-9]*(<>|>>|<|>)([^<>]*)$'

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

# Fills COMPREPLY with the files and directories whose names begin with $2, the word as typed
# (quotes and backslashes included), each after $1.
_gmk_files()
{
    local names name quoted
    _gmk_unquote "$2"
    mapfile -t names < <(compgen -f -- "$_gmk_unquoted")
    if [[ -z $1 ]]; then
        # Bash quotes the names and marks the directories, as for any file name. (Outside a
        # completion, compopt fails and does not matter.)
        compopt -o filenames 2>/dev/null
        COMPREPLY=("${names[@]}")
        return
    fi
    # Bash would quote the operator along with the name: here the names are quoted, except for
    # a leading "~", and directories are marked, so that a lone one is not closed with a blank.
    for name in "${names[@]}"; do
        printf -v quoted '%q' "${name#\~}"
        [[ $name == \~* ]] && quoted=\~$quoted
        [[ -d ${name/#\~\//$HOME/} ]] && quoted+=/
        COMPREPLY+=("$1$quoted")
    done
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

# Sets _gmk_unquoted to word $1 as the shell will read it, for the file names it may begin: after
# an opening ' the rest as it stands, after an opening " or outside quotes without the backslashes
# that escape a character.
_gmk_unquoted=
_gmk_unquote()
{
    local word=$1 escaped='*' i
    _gmk_unquoted=
    case $word in
        \'*) _gmk_unquoted=${word#\'}; return ;;
        \"*) word=${word#\"} escaped='[$`"\\]' ;;
    esac
    for ((i = 0; i < ${#word}; i++)); do
        # shellcheck disable=SC2053 # $escaped is a pattern
        [[ ${word:i:1} == \\ && ${word:i+1:1} == $escaped ]] && ((++i))
        _gmk_unquoted+=${word:i:1}
    done
}

complete -F _gmk gmk
