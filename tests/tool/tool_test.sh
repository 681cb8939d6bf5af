#!/usr/bin/env bash
# Runs the installed kavix_runtime_tool as a user would and checks its output, its exit codes
# and what it leaves on disk.
#
#   tool_test.sh GROUP WORK_FOLDER TOOL_COMMAND...
#
# GROUP is one of usage, read, set, unreadable, text, denied, neighbours, store_words. TOOL_COMMAND is the installed
# tool, after the emulator that runs it where it is a Windows program. Every case runs in a
# fresh folder under WORK_FOLDER with relative paths, which mean the same under Wine.
set -uo pipefail

readonly GROUP="$1"
readonly WORK="$2"
shift 2
readonly TOOL=("$@")

failures=0
checks=0
case_folder=""

fail() {
  echo "FAIL [$GROUP/$(basename "$case_folder")]: $*" >&2
  failures=$((failures + 1))
}

# Starts a case in an empty folder of its own and enters it.
new_case() {
  case_folder="$WORK/$GROUP/$1"
  rm -rf "$case_folder"
  mkdir -p "$case_folder"
  cd "$case_folder" || exit 1
}

# run ARGS...: runs the tool; its output goes to out.txt and err.txt beside the case folder,
# so that a listing of the folder shows only what the tool made.
run() {
  "${TOOL[@]}" "$@" >"$case_folder.out" 2>"$case_folder.err" </dev/null
  status=$?
}

# expect_status CODE: the last run's exit code.
expect_status() {
  checks=$((checks + 1))
  [[ $status -eq $1 ]] || fail "exit code $status, expected $1 (stderr: $(head -c 300 "$case_folder.err"))"
}

# expect_out TEXT: the last run's standard output, byte for byte (TEXT as printf %b reads it).
expect_out() {
  checks=$((checks + 1))
  printf '%b' "$1" >"$case_folder.expected"
  cmp -s "$case_folder.out" "$case_folder.expected" ||
    fail "stdout differs"$'\n'"--- got"$'\n'"$(cat -A "$case_folder.out")"$'\n'"--- expected"$'\n'"$(cat -A "$case_folder.expected")"
}

expect_no_out() {
  checks=$((checks + 1))
  [[ ! -s $case_folder.out ]] || fail "unexpected stdout: $(head -c 300 "$case_folder.out")"
}

# expect_error_line: standard error holds exactly one line.
expect_error_line() {
  checks=$((checks + 1))
  [[ $(wc -l <"$case_folder.err") -eq 1 && $(tail -c 1 "$case_folder.err" | od -An -c) == *'\n' ]] ||
    fail "stderr is not one line: $(cat "$case_folder.err")"
}

# expect_listing NAMES...: the case folder holds exactly these entries.
expect_listing() {
  checks=$((checks + 1))
  local got want
  got=$(LC_ALL=C ls -A | LC_ALL=C sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | LC_ALL=C sort | grep -v '^$' | tr '\n' ' ')
  [[ $got == "$want" ]] || fail "folder holds [$got], expected [$want]"
}

# expect_bytes FILE TEXT: FILE holds exactly TEXT (printf %b).
expect_bytes() {
  checks=$((checks + 1))
  printf '%b' "$2" >"$case_folder.file"
  cmp -s "$1" "$case_folder.file" || fail "$1 holds $(od -c "$1" | head -20)"
}

# The bytes of a runtime file holding LINES, each ended by CR LF.
runtime_file() {
  printf '<?xml version="1.0" encoding="utf-8"?>\r\n'
  local line
  for line in "$@"; do printf '%s\r\n' "$line"; done
}

# A file whose later elements and attributes of a name are never reached by the loads.
write_shadowed_file() {
  runtime_file '<Runtime>' \
    '    <kavix_enabled value="0"/>' \
    '    <kavix_enabled value="1"/>' \
    '    <selected_profile value="Movie"/>' \
    '    <profile type="Movie">' \
    '        <eq gain="3" gain="4" bass="-2"/>' \
    '        <eq gain="5"/>' \
    '    </profile>' \
    '    <profile type="Music">' \
    '        <room size="large"/>' \
    '    </profile>' \
    '    <profile type="Movie">' \
    '        <eq gain="6"/>' \
    '        <dialog boost="1"/>' \
    '    </profile>' \
    '    <peripheral>' \
    '        <endpoint guid="{B}" tuning_file="b.bin"/>' \
    '        <endpoint guid="{A}"/>' \
    '        <endpoint guid="{A}" tuning_file="a2.bin"/>' \
    '        <endpoint guid="{B}" tuning_file="b2.bin"/>' \
    '    </peripheral>' \
    '    <system_id value="SYS-7"/>' \
    '</Runtime>' >runtime.xml
}

group_usage() {
  # Help and version: standard output, exit code 0, nothing created.
  local help_args
  for help_args in "--help" "-h" "show --help" "get --help" "get info --help" "set --help" \
    "set peripheral --help" "set profile --help"; do
    new_case "help-${help_args// /-}"
    # shellcheck disable=SC2086
    run $help_args
    expect_status 0
    checks=$((checks + 1))
    grep -q 'Usage: kavix_runtime_tool' "$case_folder.out" || fail "$help_args: no usage on stdout"
    grep -q '^  4  the file is there' "$case_folder.out" || fail "$help_args: no exit codes"
    expect_listing
  done
  new_case help-exit-codes
  run --help
  checks=$((checks + 1))
  grep -q '4  the file is there but cannot be read as a runtime file' "$case_folder.out" ||
    fail "--help does not list the exit codes"
  grep -q 'overwrites this' "$case_folder.out" || fail "--help does not warn about open hosts"
  run set profile --help
  grep -q 'overwrites this' "$case_folder.out" || fail "set profile --help does not warn about open hosts"

  new_case version
  run --version
  expect_status 0
  expect_out 'kavix_runtime_tool 1.1.0\n'

  # Usage errors: exit code 2 before anything is opened, with a file there or not.
  local -a usage_errors=(
    ""
    "bogus"
    "get"
    "get bogus"
    "get info Movie eq"
    "get profile extra"
    "get peripheral"
    "set"
    "set profile"
    "set enabled 2"
    "set enabled yes"
    "set enabled"
    "set info Movie eq gain"
    "set peripheral {A}"
    "show extra"
    "show --bogus"
    "-f"
  )
  new_case usage-empty-path
  run -f "" show
  expect_status 2
  expect_no_out
  expect_listing

  local args
  for args in "${usage_errors[@]}"; do
    new_case "usage-missing-${args// /-}"
    # shellcheck disable=SC2086
    run $args
    expect_status 2
    expect_no_out
    expect_listing
    new_case "usage-present-${args// /-}"
    write_shadowed_file
    cp runtime.xml "$case_folder.copy"
    # shellcheck disable=SC2086
    run $args
    expect_status 2
    expect_no_out
    expect_listing runtime.xml
    cmp -s runtime.xml "$case_folder.copy" || fail "a usage error changed the file"
  done
}

group_read() {
  # What the loads answer, and nothing changed on disk.
  new_case table
  write_shadowed_file
  cp runtime.xml "$case_folder.copy"
  run show
  expect_status 0
  expect_out 'enabled                  0
profile                  Movie
system-id                SYS-7
info Movie eq gain       3
info Movie eq bass       -2
info Movie dialog boost  1
info Music room size     large
peripheral {B}           b.bin
'
  new_case json
  write_shadowed_file
  run show --json
  expect_status 0
  expect_out '{
  "enabled": false,
  "selected_profile": "Movie",
  "system_id": "SYS-7",
  "profiles": [
    {
      "type": "Movie",
      "values": [
        {
          "element": "eq",
          "attribute": "gain",
          "value": "3"
        },
        {
          "element": "eq",
          "attribute": "bass",
          "value": "-2"
        },
        {
          "element": "dialog",
          "attribute": "boost",
          "value": "1"
        }
      ]
    },
    {
      "type": "Music",
      "values": [
        {
          "element": "room",
          "attribute": "size",
          "value": "large"
        }
      ]
    }
  ],
  "peripherals": [
    {
      "guid": "{B}",
      "tuning_file": "b.bin"
    }
  ]
}
'
  # get: the bare value and a line feed; a key the loads cannot reach is not there (1).
  local -a gets=(
    "get enabled|0|0"
    "get profile|0|Movie"
    "get system-id|0|SYS-7"
    "get info Movie eq gain|0|3"
    "get info Movie eq bass|0|-2"
    "get info Movie dialog boost|0|1"
    "get info Music room size|0|large"
    "get peripheral {B}|0|b.bin"
    "get peripheral {A}|1|"
    "get peripheral {b}|1|"
    "get info Movie eq treble|1|"
    "get info Music eq gain|1|"
    "get info movie eq gain|1|"
  )
  local entry args code value
  for entry in "${gets[@]}"; do
    IFS='|' read -r args code value <<<"$entry"
    new_case "${args// /-}"
    write_shadowed_file
    # shellcheck disable=SC2086
    run $args
    expect_status "$code"
    if [[ $code -eq 0 ]]; then
      expect_out "$value\n"
    else
      expect_no_out
      expect_error_line
    fi
    expect_listing runtime.xml
    cmp -s runtime.xml "$WORK/$GROUP/table.copy" || fail "$args changed the file"
  done

  # A fresh file: no flag is stored, so get enabled finds nothing and stores nothing.
  new_case fresh
  runtime_file '<Runtime/>' >runtime.xml
  cp runtime.xml "$case_folder.copy"
  run get enabled
  expect_status 1
  expect_no_out
  run show --json
  expect_status 0
  expect_out '{\n  "enabled": null,\n  "selected_profile": null,\n  "system_id": null,\n  "profiles": [],\n  "peripherals": []\n}\n'
  run show
  expect_status 0
  expect_out 'enabled    (not stored)\nprofile    (not stored)\nsystem-id  (not stored)\n'
  cmp -s runtime.xml "$case_folder.copy" || fail "reading a fresh file changed it"
  expect_listing runtime.xml

  # A value holding control characters shows in $'...' with \xNN in the table, so that each
  # row stays one line and reads back in a shell; get and the JSON give the bytes.
  new_case control
  runtime_file '<Runtime>' '    <selected_profile value="a' $'b\tc"/>' '</Runtime>' >runtime.xml
  run show
  expect_out "enabled    (not stored)\nprofile    \$'a\\\\x0ab\\\\x09c'\nsystem-id  (not stored)\n"
  run get profile
  expect_out 'a\nb\tc\n'
  run show --json
  checks=$((checks + 1))
  grep -qF '"selected_profile": "a\nb\tc",' "$case_folder.out" || fail "JSON: $(cat "$case_folder.out")"

  # Negative numbers are values; other arguments that start with '-' go after '--'.
  new_case dashes
  run set info Movie eq gain -2
  expect_status 0
  run get info Movie eq gain
  expect_out '-2\n'
  run set profile -- -x
  expect_status 0
  run get profile
  expect_out '-x\n'

  # No file: 1, and none is created.
  local missing
  for missing in "show" "show --json" "get enabled" "get profile" "get peripheral {A}"; do
    new_case "missing-${missing// /-}"
    # shellcheck disable=SC2086
    run $missing
    expect_status 1
    expect_no_out
    expect_error_line
    expect_listing
  done

  # The file: -f, else KAVIX_RUNTIME_FILE, else runtime.xml.
  new_case choice
  runtime_file '<Runtime>' '    <selected_profile value="default"/>' '</Runtime>' >runtime.xml
  runtime_file '<Runtime>' '    <selected_profile value="from env"/>' '</Runtime>' >env.xml
  runtime_file '<Runtime>' '    <selected_profile value="from f"/>' '</Runtime>' >f.xml
  run get profile
  expect_out 'default\n'
  KAVIX_RUNTIME_FILE=env.xml run get profile
  expect_out 'from env\n'
  KAVIX_RUNTIME_FILE=env.xml run -f f.xml get profile
  expect_out 'from f\n'
  KAVIX_RUNTIME_FILE=env.xml run --file f.xml get profile
  expect_out 'from f\n'
  expect_listing runtime.xml env.xml f.xml
}

group_unreadable() {
  # A file that is there but is no runtime file: 4 for every command, one line on stderr,
  # the file left byte for byte and nothing set aside.
  local -a contents=(
    "not xml at all"
    "<?xml version=\"1.0\"?><Other/>"
    "<Runtime><unclosed"
  )
  local content command index=0
  for content in "${contents[@]}"; do
    for command in "show" "show --json" "get profile" "set profile X" "set enabled 1"; do
      index=$((index + 1))
      new_case "content-$index-${command// /-}"
      printf '%s' "$content" >runtime.xml
      # shellcheck disable=SC2086
      run $command
      expect_status 4
      expect_no_out
      expect_error_line
      expect_bytes runtime.xml "$content"
      expect_listing runtime.xml
    done
  done
  # A folder at the path.
  for command in "show" "get profile" "set profile X"; do
    new_case "folder-${command// /-}"
    mkdir runtime.xml
    # shellcheck disable=SC2086
    run $command
    expect_status 4
    expect_error_line
    expect_listing runtime.xml
  done
}

group_set() {
  # Each set on a missing file creates it; each value reads back with get.
  new_case sequence
  local -a steps=(
    "set enabled 0|get enabled|0"
    "set profile Movie|get profile|Movie"
    "set system-id SYS-1|get system-id|SYS-1"
    "set info Movie eq gain 3|get info Movie eq gain|3"
    "set peripheral {A-1} tune.bin|get peripheral {A-1}|tune.bin"
    "set enabled 1|get enabled|1"
  )
  local entry set_args get_args value
  for entry in "${steps[@]}"; do
    IFS='|' read -r set_args get_args value <<<"$entry"
    # shellcheck disable=SC2086
    run $set_args
    expect_status 0
    expect_no_out
    # shellcheck disable=SC2086
    run $get_args
    expect_status 0
    expect_out "$value\n"
  done
  expect_listing runtime.xml
  runtime_file '<Runtime>' \
    '    <kavix_enabled value="1"/>' \
    '    <selected_profile value="Movie"/>' \
    '    <system_id value="SYS-1"/>' \
    '    <profile type="Movie">' \
    '        <eq gain="3"/>' \
    '    </profile>' \
    '    <peripheral>' \
    '        <endpoint guid="{A-1}" tuning_file="tune.bin"/>' \
    '    </peripheral>' \
    '</Runtime>' >"$case_folder.want"
  checks=$((checks + 1))
  cmp -s runtime.xml "$case_folder.want" || fail "the file holds $(cat -A runtime.xml)"

  # A file holding a setting twice: each set removes what would shadow the stored value,
  # so it reads back and the set succeeds; later elements the loads never reach stay.
  new_case shadowed
  runtime_file '<Runtime>' \
    '    <kavix_enabled value="1" value="1"/>' \
    '    <kavix_enabled value="1"/>' \
    '    <selected_profile value="Movie" value="Music"/>' \
    '    <system_id value="SYS-7" value="SYS-8"/>' \
    '    <profile type="Movie">' \
    '        <eq gain="3"/>' \
    '        <room size="large"/>' \
    '        <eq gain="5"/>' \
    '    </profile>' \
    '    <profile type="Movie">' \
    '        <eq gain="6"/>' \
    '    </profile>' \
    '    <peripheral>' \
    '        <endpoint guid="{A}"/>' \
    '        <endpoint guid="{B}" tuning_file="b.bin"/>' \
    '        <endpoint guid="{A}" tuning_file="a2.bin"/>' \
    '    </peripheral>' \
    '    <peripheral>' \
    '        <endpoint guid="{A}" tuning_file="second.bin"/>' \
    '    </peripheral>' \
    '</Runtime>' >runtime.xml
  steps=(
    "set enabled 0|get enabled|0"
    "set profile Game|get profile|Game"
    "set system-id SYS-9|get system-id|SYS-9"
    "set info Movie eq gain 9|get info Movie eq gain|9"
    "set peripheral {A} a3.bin|get peripheral {A}|a3.bin"
  )
  for entry in "${steps[@]}"; do
    IFS='|' read -r set_args get_args value <<<"$entry"
    # shellcheck disable=SC2086
    run $set_args
    expect_status 0
    expect_no_out
    checks=$((checks + 1))
    [[ ! -s $case_folder.err ]] || fail "$set_args reported: $(cat "$case_folder.err")"
    # shellcheck disable=SC2086
    run $get_args
    expect_status 0
    expect_out "$value\n"
  done
  expect_listing runtime.xml
  runtime_file '<Runtime>' \
    '    <kavix_enabled value="0"/>' \
    '    <kavix_enabled value="1"/>' \
    '    <selected_profile value="Game"/>' \
    '    <system_id value="SYS-9"/>' \
    '    <profile type="Movie">' \
    '        <room size="large"/>' \
    '        <eq gain="9"/>' \
    '    </profile>' \
    '    <profile type="Movie">' \
    '        <eq gain="6"/>' \
    '    </profile>' \
    '    <peripheral>' \
    '        <endpoint guid="{B}" tuning_file="b.bin"/>' \
    '        <endpoint guid="{A}" tuning_file="a3.bin"/>' \
    '    </peripheral>' \
    '    <peripheral>' \
    '        <endpoint guid="{A}" tuning_file="second.bin"/>' \
    '    </peripheral>' \
    '</Runtime>' >"$case_folder.want"
  checks=$((checks + 1))
  cmp -s runtime.xml "$case_folder.want" || fail "the file holds $(cat -A runtime.xml)"

  # Texts with spaces and one kind of quote are stored; the empty text is stored.
  new_case texts
  run set profile "with \"double\" quotes"
  expect_status 0
  run get profile
  expect_out 'with "double" quotes\n'
  run set system-id "it's"
  expect_status 0
  run get system-id
  expect_out "it's\n"
  run set profile ""
  expect_status 0
  run get profile
  expect_out '\n'

  # Refused texts: 3, the reason on stderr, an existing file unchanged, a missing one not made.
  local -a refused=(
    "set profile a\"b'c"
    "set system-id a\"b'c"
    "set info a\"b'c eq gain 3"
    "set info Movie 1eq gain 3"
    "set info Movie e:q gain 3"
    "set info Movie eq ga=in 3"
    "set info Movie eq gain a\"b'c"
    "set peripheral a\"b'c tune.bin"
    "set peripheral {A} a\"b'c"
  )
  local index=0 args
  for args in "${refused[@]}"; do
    index=$((index + 1))
    new_case "refused-missing-$index"
    read -r -a words <<<"$args"
    run "${words[@]}"
    expect_status 3
    expect_no_out
    expect_error_line
    expect_listing
    new_case "refused-present-$index"
    runtime_file '<Runtime>' '    <selected_profile value="kept"/>' '</Runtime>' >runtime.xml
    cp runtime.xml "$case_folder.copy"
    run "${words[@]}"
    expect_status 3
    cmp -s runtime.xml "$case_folder.copy" || fail "a refused value changed the file"
    expect_listing runtime.xml
  done
  # A folder that does not exist: the file cannot be written (3) and nothing is made.
  new_case missing-folder
  run -f nowhere/runtime.xml set profile X
  expect_status 3
  expect_error_line
  expect_listing

  # An element name with a space, passed as one argument.
  new_case refused-space
  run set info Movie "e q" gain 3
  expect_status 3
  expect_listing
}

group_text() {
  # Non-ASCII text is stored as its UTF-8 bytes, and a non-ASCII -f path names that file.
  new_case utf8
  run set profile "é☕"
  expect_status 0
  run get profile
  expect_out '\xc3\xa9\xe2\x98\x95\n'
  checks=$((checks + 1))
  grep -q $'value="\xc3\xa9\xe2\x98\x95"' runtime.xml || fail "the file does not hold the UTF-8 bytes"
  run -f "réglages☕.xml" set peripheral "{Ä}" "tüning.bin"
  expect_status 0
  expect_listing runtime.xml "réglages☕.xml"
  run -f "réglages☕.xml" get peripheral "{Ä}"
  expect_out 'tüning.bin\n'
  KAVIX_RUNTIME_FILE="réglages☕.xml" run get peripheral "{Ä}"
  expect_out 'tüning.bin\n'

  # Stored bytes that are not UTF-8 appear in JSON as {"hex": ...}, in the table as they are.
  new_case not-utf8
  runtime_file '<Runtime>' $'    <selected_profile value="a\xffb"/>' \
    $'    <profile type="\xe9t\xe9">' '        <eq gain="1"/>' '    </profile>' '</Runtime>' >runtime.xml
  run show --json
  expect_status 0
  expect_out '{
  "enabled": null,
  "selected_profile": {
    "hex": "61ff62"
  },
  "system_id": null,
  "profiles": [
    {
      "type": {
        "hex": "e974e9"
      },
      "values": [
        {
          "element": "eq",
          "attribute": "gain",
          "value": "1"
        }
      ]
    }
  ],
  "peripherals": []
}
'
  run get profile
  expect_out 'a\xffb\n'
}

group_denied() {
  # A file this user may not write: 3, and the file left as it was.
  new_case read-only
  runtime_file '<Runtime>' '    <selected_profile value="kept"/>' '</Runtime>' >runtime.xml
  cp runtime.xml "$case_folder.copy"
  if [[ ${TOOL[0]} == *.exe || ${#TOOL[@]} -gt 1 ]]; then
    # Under Wine a file without write permission is read-only; root is not exempt there.
    chmod 444 runtime.xml
    run set profile changed
  else
    # Root may write any file: the tool runs as nobody, in a folder nobody may not write.
    if [[ $(id -u) -ne 0 ]]; then
      chmod 444 runtime.xml
      chmod 555 .
      run set profile changed
      chmod 755 .
    elif command -v setpriv >/dev/null; then
      chmod 755 . && chmod 644 runtime.xml
      setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
        "${TOOL[@]}" set profile changed >"$case_folder.out" 2>"$case_folder.err" </dev/null
      status=$?
    else
      echo "SKIP [$GROUP/read-only]: setpriv is not installed, cannot run as nobody"
      return
    fi
  fi
  expect_status 3
  expect_error_line
  cmp -s runtime.xml "$case_folder.copy" || fail "a denied set changed the file"
  expect_listing runtime.xml
  chmod 644 runtime.xml

  # A file size limit (ulimit -f, 1 KiB) below the new document: the save is refused (3),
  # never ended by SIGXFSZ (153), and the file stays whole with no temporary beside it.
  if [[ ${TOOL[0]} != *.exe && ${#TOOL[@]} -eq 1 ]]; then
    new_case file-size-limit
    runtime_file '<Runtime>' '    <selected_profile value="kept"/>' '</Runtime>' >runtime.xml
    cp runtime.xml "$case_folder.copy"
    (
      ulimit -f 1
      run set profile "$(printf 'x%.0s' {1..2000})"
      exit "$status"
    )
    status=$?
    expect_status 3
    expect_error_line
    cmp -s runtime.xml "$case_folder.copy" || fail "a set past the file size limit changed the file"
    expect_listing runtime.xml
  fi
}

group_neighbours() {
  # Another user's file, or another user's link, in a sticky world-writable folder that a
  # third user owns: every reading command refuses it as the library's open does (4, one
  # line on stderr naming why), and check never calls it a readable runtime file. POSIX as
  # root only: root makes the other users' entries.
  if [[ ${TOOL[0]} == *.exe || ${#TOOL[@]} -gt 1 || $(id -u) -ne 0 ]]; then
    echo "SKIP [$GROUP]: needs root on POSIX to plant other users' files"
    return
  fi
  local what command
  for what in file link; do
    new_case "planted-$what"
    chown 1600:1600 . && chmod 1777 .
    runtime_file '<Runtime>' '    <selected_profile value="planted"/>' '</Runtime>' >planted.xml
    chown 65534:65534 planted.xml && chmod 666 planted.xml
    if [[ $what == file ]]; then
      mv planted.xml runtime.xml
    else
      ln -s planted.xml runtime.xml && chown -h 65534:65534 runtime.xml
      chown 1600:1600 planted.xml  # the folder owner's own file, read only through the link
    fi
    cp -P runtime.xml "$case_folder.copy" 2>/dev/null
    for command in "show" "show --json" "get profile" "export" "set profile host"; do
      # shellcheck disable=SC2086
      run $command
      expect_status 4
      expect_no_out
      expect_error_line
      checks=$((checks + 1))
      grep -q "not trusted" "$case_folder.err" || fail "$command: $(cat "$case_folder.err")"
    done
    # watch names the first version's failure as it begins; nothing changes, so 1.
    run watch --timeout 1
    expect_status 1
    checks=$((checks + 1))
    grep -q 'now not trusted' "$case_folder.err" || fail "watch: $(cat "$case_folder.err")"
    run check
    expect_status 4
    checks=$((checks + 1))
    grep -q '^state: unreadable: not trusted' "$case_folder.out" &&
      ! grep -q 'readable runtime file' "$case_folder.out" &&
      grep -q '^saves: never' "$case_folder.out" || fail "check says: $(cat "$case_folder.out")"
    checks=$((checks + 1))
    grep -q 'value="planted"' planted.xml runtime.xml 2>/dev/null || fail "the planted file changed"
    if [[ $what == file ]]; then expect_listing runtime.xml; else expect_listing planted.xml runtime.xml; fi
  done
}

# Whether the tool is a Windows program run under an emulator.
under_wine() {
  [[ ${TOOL[0]} == *.exe || ${#TOOL[@]} -gt 1 ]]
}

group_store_words() {
  # check says what the store's own save would do: a folder, a device and a file past the
  # size limit at the path are never saved over, in the library's own words.
  local -a places=(folder)
  under_wine || places+=(device)
  places+=(too-large)
  local place
  for place in "${places[@]}"; do
    new_case "check-$place"
    local -a target=()
    local words="Not read nor saved: no regular file"
    case $place in
      folder) mkdir runtime.xml ;;
      device) target=(-f /dev/null) ;;
      too-large)
        printf '<Runtime/>' >runtime.xml
        truncate -s $(((256 << 20) + 1)) runtime.xml
        words="The runtime file or the document would pass the size limit"
        ;;
    esac
    run "${target[@]}" check
    expect_status 4
    checks=$((checks + 1))
    grep -q "^saves: never land: $words" "$case_folder.out" ||
      fail "check says: $(grep '^saves' "$case_folder.out")"
  done

  # One damaged file, one reason: show, get, export and check write the same first line on
  # standard error, and a file that cannot be parsed says where parsing stopped.
  local -a contents=(
    $'<?xml version="1.0"?>\r\n<Runtime>\r\n  <profile></selected_profile>\r\n</Runtime>\r\n'
    "<Other/>"
    ""
  )
  local -a wanted=("line 3, column" "another root" "not parseable")
  local index command first
  for index in "${!contents[@]}"; do
    new_case "damaged-$index"
    printf '%s' "${contents[$index]}" >runtime.xml
    first=""
    for command in "show" "get profile" "export" "check"; do
      # shellcheck disable=SC2086
      run $command
      expect_status 4
      local line
      line=$(head -n 1 "$case_folder.err")
      checks=$((checks + 1))
      [[ $line == *"${wanted[$index]}"* ]] || fail "$command says: $line"
      if [[ -z $first ]]; then
        first=$line
      else
        checks=$((checks + 1))
        [[ $line == "$first" ]] || fail "$command says [$line], show says [$first]"
      fi
    done
  done

  # A set in a folder that does not exist says so, as the library does (3).
  new_case missing-folder
  run -f nowhere/runtime.xml set profile X
  expect_status 3
  expect_error_line
  checks=$((checks + 1))
  grep -q "folder does not exist" "$case_folder.err" || fail "set says: $(cat "$case_folder.err")"

  # A set that races another host's saves says truthfully what became of it: saved (0), or
  # saved and then saved over by the other process (5); never "could not be written" (3).
  new_case race
  runtime_file '<Runtime>' '    <selected_profile value="start"/>' '</Runtime>' >runtime.xml
  local rounds=60
  under_wine && rounds=8
  (
    for ((i = 0; i < rounds * 4; i++)); do
      "${TOOL[@]}" set system-id "host $i" >/dev/null 2>&1 </dev/null
    done
  ) &
  local host=$! round saved=0 over=0
  for ((round = 0; round < rounds; round++)); do
    run set profile "round $round"
    case $status in
      0) saved=$((saved + 1)) ;;
      5)
        over=$((over + 1))
        checks=$((checks + 1))
        grep -q "saved over" "$case_folder.err" || fail "exit 5 says: $(cat "$case_folder.err")"
        ;;
      *) fail "round $round: exit $status: $(cat "$case_folder.err")" ;;
    esac
  done
  kill "$host" 2>/dev/null
  wait "$host" 2>/dev/null
  checks=$((checks + 1))
  echo "race: $saved saved, $over saved over by the other host"

  # A value of 45 MiB is stored (the file is about as large), and read back whole.
  new_case large-value
  local value
  value=$(head -c $((45 << 20)) /dev/zero | tr '\0' 'v')
  printf '{"selected_profile": "%s"}' "$value" >large.json
  run import large.json
  expect_status 0
  run get profile
  expect_status 0
  checks=$((checks + 1))
  [[ $(wc -c <"$case_folder.out") -eq $(((45 << 20) + 1)) ]] ||
    fail "get profile gave $(wc -c <"$case_folder.out") bytes"
  rm -f large.json
}

if ! declare -F "group_$GROUP" >/dev/null; then
  echo "tool_test.sh: unknown group $GROUP" >&2
  exit 2
fi
"group_$GROUP"
echo "tool $GROUP: $checks checks, $failures failed"
[[ $failures -eq 0 ]]
