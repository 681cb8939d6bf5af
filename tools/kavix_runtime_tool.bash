# Bash completion of kavix_runtime_tool: its commands, each command's options, and the keys of
# get and unset, read from the file named by -f (else $KAVIX_RUNTIME_FILE, else runtime.xml)
# through the tool's own `list`. A key is offered whole, its words quoted as `list` prints
# them, so that one completion gives the complete key.

_kavix_runtime_tool() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="show list get set unset watch export import check"
  local file="" command="" subcommand="" after=0 i word typed=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $command ]]; then
      case $word in
        -f | --file)
          file=${COMP_WORDS[i + 1]}
          i=$((i + 1))
          ;;
        --file=*) file=${word#--file=} ;;
        -*) ;;
        *) command=$word ;;
      esac
    elif [[ $word != -* ]]; then
      [[ $command == set && -z $subcommand ]] && subcommand=$word
      typed+="$word "
      after=$((after + 1))
    fi
  done

  case $prev in
    -f | --file | -o | --output)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
  esac
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "-f --file --help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return 0
  fi

  local options="--help"
  case $command in
    show | list | check) options+=" --json" ;;
    get) options+=" --json" ;;
    unset) options+=" --json --dry-run" ;;
    set) options+=" --dry-run" ;;
    watch) options+=" --once --timeout --poll" ;;
    export) options+=" -o --output" ;;
    import) options+=" --replace --force --dry-run --json" ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi

  case $command in
    get | unset)
      # The keys, from the file the command line names, by the same tool; after words of a
      # key already typed (get info <TAB>), the rest of each key that begins with them.
      local tool=${COMP_WORDS[0]} key
      local -a keys=()
      if [[ -n $file ]]; then
        mapfile -t keys < <("$tool" -f "$file" list 2>/dev/null)
      else
        mapfile -t keys < <("$tool" list 2>/dev/null)
      fi
      COMPREPLY=()
      for key in "${keys[@]}"; do
        [[ $key == "$typed"* ]] || continue
        key=${key#"$typed"}
        [[ $key == "$cur"* ]] && COMPREPLY+=("$key")
      done
      ;;
    set)
      ((after == 0)) &&
        mapfile -t COMPREPLY < <(compgen -W "enabled profile system-id info peripheral" -- "$cur")
      [[ $subcommand == enabled && $after == 1 ]] &&
        mapfile -t COMPREPLY < <(compgen -W "0 1" -- "$cur")
      ;;
    import)
      ((after == 0)) && mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
  return 0
}

complete -F _kavix_runtime_tool kavix_runtime_tool
