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

# expect_listing NAMES...: the case folder holds exactly these entries, besides the lock file
# (NAME.lock) that merging stores keep for good beside a listed NAME.
expect_listing() {
  checks=$((checks + 1))
  local got want entry
  got=$(LC_ALL=C ls -A | while read -r entry; do
    [[ $entry == *.lock ]] && printf '%s\n' "$@" | grep -qxF "${entry%.lock}" && continue
    printf '%s\n' "$entry"
  done | LC_ALL=C sort | tr '\n' ' ')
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
  expect_out 'kavix_runtime_tool 1.2.0\n'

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

# json_check PYTHON ARGS...: runs PYTHON (which reads the files named in ARGS as JSON) and
# fails the case with what it prints when it exits non-zero.
json_check() {
  checks=$((checks + 1))
  local said
  said=$(python3 -c "$1" "${@:2}" 2>&1) || fail "JSON check: $said"
}

# What an export holds once KEY (its words as arguments) is removed from it: printed as JSON.
readonly EXPECT_REMOVED='
import json, sys
before = json.load(open(sys.argv[1]))
key = sys.argv[2:]
single = {"enabled": "enabled", "profile": "selected_profile", "system-id": "system_id"}
if key[0] in single:
    before[single[key[0]]] = None
elif key[0] == "info" and len(key) == 2:
    before["profiles"] = [p for p in before["profiles"] if p["type"] != key[1]]
elif key[0] == "info":
    for p in before["profiles"]:
        if p["type"] == key[1]:
            p["values"] = [v for v in p["values"]
                           if (v["element"], v["attribute"]) != (key[2], key[3])]
    before["profiles"] = [p for p in before["profiles"] if p["values"]]
elif key[0] == "peripheral":
    before["peripherals"] = [e for e in before["peripherals"] if e["guid"] != key[1]]
print(json.dumps(before, sort_keys=True))
'
readonly SAME_JSON='
import json, sys
a = json.load(open(sys.argv[1])); b = json.load(open(sys.argv[2]))
if a != b: sys.exit("%s != %s" % (json.dumps(a, sort_keys=True), json.dumps(b, sort_keys=True)))
'

# A file beside the shadowed one's settings: an element no load reads, which every removal
# must leave.
write_removal_file() {
  write_shadowed_file
  sed -i 's|^</Runtime>|    <custom keep="yes"/>\r\n</Runtime>|' runtime.xml
}

group_remove() {
  # unset of each kind of key: exit 0, nothing on stdout; the export then holds every other
  # setting as before; a later get finds nothing, shadowed entries included; the element no
  # load reads stays.
  local -a keys=(
    "enabled|get enabled"
    "profile|get profile"
    "system-id|get system-id"
    "info Movie eq gain|get info Movie eq gain"
    "info Movie eq bass|get info Movie eq bass"
    "info Movie dialog boost|get info Movie dialog boost"
    "info Movie|get info Movie eq gain"
    "info Music|get info Music room size"
    "peripheral {B}|get peripheral {B}"
    "peripheral {A}|get peripheral {A}"
  )
  local entry key get_args
  for entry in "${keys[@]}"; do
    IFS='|' read -r key get_args <<<"$entry"
    new_case "unset-${key// /-}"
    write_removal_file
    run export -o before.json
    expect_status 0
    # shellcheck disable=SC2086
    run unset $key
    expect_status 0
    expect_no_out
    # shellcheck disable=SC2086
    run $get_args
    expect_status 1
    run export -o after.json
    # shellcheck disable=SC2086
    python3 -c "$EXPECT_REMOVED" before.json $key >expected.json
    json_check "$SAME_JSON" after.json expected.json
    checks=$((checks + 1))
    grep -q '<custom keep="yes"/>' runtime.xml || fail "unset $key removed an element no load reads"
    rm -f before.json after.json expected.json
    expect_listing runtime.xml
  done

  # A shadowed value goes with the one that answers: nothing of the name answers afterwards.
  new_case unset-shadowed
  write_removal_file
  run unset info Movie eq gain
  expect_status 0
  checks=$((checks + 1))
  ! grep -q 'gain=' runtime.xml || fail "a shadowed gain is left: $(grep gain= runtime.xml)"
  grep -q 'bass="-2"' runtime.xml || fail "bass went with gain"

  # A key that is not stored: 1, one line on stderr, the file byte for byte as it was.
  local -a absent=("info Movie eq treble" "info Nothing" "peripheral {C}" "info Music eq gain")
  for key in "${absent[@]}"; do
    new_case "absent-${key// /-}"
    write_removal_file
    cp runtime.xml "$case_folder.copy"
    # shellcheck disable=SC2086
    run unset $key
    expect_status 1
    expect_no_out
    expect_error_line
    cmp -s runtime.xml "$case_folder.copy" || fail "unset $key changed the file"
    expect_listing runtime.xml
  done
  new_case absent-fresh
  runtime_file '<Runtime/>' >runtime.xml
  cp runtime.xml "$case_folder.copy"
  for key in enabled profile system-id; do
    run unset $key
    expect_status 1
  done
  cmp -s runtime.xml "$case_folder.copy" || fail "unset of nothing changed the file"
  new_case absent-missing
  run unset profile
  expect_status 1
  expect_listing

  # Not a key: 2, nothing opened.
  local args
  for args in "unset" "unset bogus" "unset info" "unset info A b" "unset profile x" \
    "unset peripheral"; do
    new_case "usage-${args// /-}"
    write_removal_file
    cp runtime.xml "$case_folder.copy"
    # shellcheck disable=SC2086
    run $args
    expect_status 2
    expect_no_out
    cmp -s runtime.xml "$case_folder.copy" || fail "$args changed the file"
  done

  # A merge import with nulls removes exactly those settings and stores the rest.
  new_case import-nulls
  write_removal_file
  run export -o before.json
  printf '%s' '{"system_id": null, "selected_profile": "Music",
    "profiles": [{"type": "Movie", "values": [{"element": "eq", "attribute": "gain", "value": null}]},
                 {"type": "Music", "values": null}],
    "peripherals": [{"guid": "{B}", "tuning_file": null}]}' >nulls.json
  run import nulls.json
  expect_status 0
  run export -o after.json
  python3 -c "$EXPECT_REMOVED" before.json system-id >step1.json
  python3 -c "$EXPECT_REMOVED" step1.json info Movie eq gain >step2.json
  python3 -c "$EXPECT_REMOVED" step2.json info Music >step3.json
  python3 -c "$EXPECT_REMOVED" step3.json peripheral '{B}' >step4.json
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d["selected_profile"]="Music"; print(json.dumps(d))' \
    step4.json >expected.json
  json_check "$SAME_JSON" after.json expected.json
  run get info Movie eq gain
  expect_status 1
  run get info Movie eq bass
  expect_out '-2\n'

  # --replace of a document listing no setting: 2 and nothing written, unless --force.
  local document
  for document in '{}' '{"system_id": null}' '{"profiles": [], "peripherals": []}'; do
    new_case "replace-empty-${#document}"
    write_removal_file
    cp runtime.xml "$case_folder.copy"
    printf '%s' "$document" >empty.json
    run import --replace empty.json
    expect_status 2
    expect_no_out
    cmp -s runtime.xml "$case_folder.copy" || fail "import --replace $document changed the file"
    run import --replace --force empty.json
    expect_status 0
    run list
    expect_status 0
    expect_no_out
  done
}

group_dry_run() {
  # --dry-run writes nothing and prints the change objects that the real run then makes:
  # the real run with --json prints the same line, and the changes are what the exports
  # before and after differ by.
  local -a changes=(
    "unset system-id"
    "unset info Movie"
    "unset info Movie eq gain"
    "unset peripheral {B}"
    "set profile Music"
    "set info Movie eq gain 9"
    "set info New x y z"
    "set peripheral {C} c.bin"
    "set enabled 1"
    "import nulls.json"
    "import --replace nulls.json"
  )
  local command index=0
  for command in "${changes[@]}"; do
    index=$((index + 1))
    new_case "dry-$index-${command// /-}"
    write_removal_file
    printf '%s' '{"system_id": null, "profiles": [{"type": "Music", "values": null},
      {"type": "Movie", "values": [{"element": "eq", "attribute": "gain", "value": "8"}]}]}' \
      >"$case_folder.nulls"
    cp "$case_folder.nulls" nulls.json
    cp runtime.xml "$case_folder.copy"
    run export -o before.json
    # shellcheck disable=SC2086
    run $command --dry-run
    expect_status 0
    cmp -s runtime.xml "$case_folder.copy" || fail "$command --dry-run changed the file"
    expect_listing runtime.xml before.json nulls.json
    cp "$case_folder.out" dry.json
    if [[ $command == set* ]]; then
      # shellcheck disable=SC2086
      run $command
      expect_status 0
    else
      # shellcheck disable=SC2086
      run $command --json
      expect_status 0
      cmp -s "$case_folder.out" dry.json ||
        fail "the real run printed $(cat "$case_folder.out"), the dry run $(cat dry.json)"
    fi
    run export -o after.json
    json_check '
import json, sys
dry = json.load(open(sys.argv[1]))["changes"]
before = json.load(open(sys.argv[2])); after = json.load(open(sys.argv[3]))
def flat(doc):
    out = {}
    for k in ("enabled", "selected_profile", "system_id"):
        if doc[k] is not None: out[(k,)] = doc[k]
    for p in doc["profiles"]:
        for v in p["values"]:
            out[("profiles", p["type"], v["element"], v["attribute"])] = v["value"]
    for e in doc["peripherals"]:
        out[("peripherals", e["guid"])] = e["tuning_file"]
    return out
b, a = flat(before), flat(after)
real = {k: (b.get(k), a.get(k)) for k in set(b) | set(a) if b.get(k) != a.get(k)}
def key(c):
    if c["key"] == "profiles": return ("profiles", c["type"], c["element"], c["attribute"])
    if c["key"] == "peripherals": return ("peripherals", c["guid"])
    return (c["key"],)
told = {key(c): (c["old"], c["new"]) for c in dry}
if told != real or len(dry) != len(told) or not dry:
    sys.exit("dry run told %r, the run changed %r" % (told, real))
' dry.json before.json after.json
  done

  # A dry run of a key that is not stored: 1, and nothing written.
  new_case dry-absent
  write_removal_file
  cp runtime.xml "$case_folder.copy"
  run unset --dry-run info Movie eq treble
  expect_status 1
  expect_no_out
  cmp -s runtime.xml "$case_folder.copy" || fail "a dry run changed the file"
  # A dry run on a missing file creates nothing; --dry-run may come before the setting too.
  local order
  for order in "set profile X --dry-run" "set --dry-run profile X"; do
    new_case "dry-missing-${order// /-}"
    # shellcheck disable=SC2086
    run $order
    expect_status 0
    expect_out '{"changes":[{"key":"selected_profile","old":null,"new":"X"}]}\n'
    expect_listing
  done
  # unset's help lists every exit code it has, saved over (5) included; the help says that
  # the store code is the tool's own.
  run unset --help
  checks=$((checks + 1))
  grep -q "5 removed, then saved over by another process" "$case_folder.out" ||
    fail "unset --help lacks exit code 5: $(cat "$case_folder.out")"
  run --help
  checks=$((checks + 1))
  grep -q "it loads no installed library" "$case_folder.out" && ! grep -q "through the installed" "$case_folder.out" ||
    fail "the help misnames the store: $(head -3 "$case_folder.out")"

  # An import makes what the stores make: an imported element replaces the element whole
  # (the dry run shows what goes), and a duplicated "value" leaves one.
  new_case dry-element-whole
  run set info Movie eq gain 3
  printf '%s' '{"profiles":[{"type":"Movie","values":[{"element":"eq","attribute":"q","value":"1"}]}]}' >q.json
  run import q.json --dry-run
  expect_status 0
  expect_out '{"changes":[{"key":"profiles","type":"Movie","element":"eq","attribute":"q","old":null,"new":"1"},{"key":"profiles","type":"Movie","element":"eq","attribute":"gain","old":"3","new":null}]}\n'
  run import q.json
  expect_status 0
  expect_bytes runtime.xml "$(runtime_file '<Runtime>' '    <profile type="Movie">' '        <eq q="1"/>' '    </profile>' '</Runtime>')\n"
  new_case dry-one-value
  printf '%s' '<Runtime><system_id value="a" value="b"/></Runtime>' >runtime.xml
  printf '%s' '{"system_id":"c"}' >s.json
  run import s.json
  expect_status 0
  expect_bytes runtime.xml "$(runtime_file '<Runtime>' '    <system_id value="c"/>' '</Runtime>')\n"
}

# A file whose keys need quoting: spaces, both quote characters, non-ASCII UTF-8, a tab,
# bytes that are not UTF-8, braces, a comma.
write_quoting_file() {
  runtime_file '<Runtime>' \
    '    <selected_profile value="(not stored)"/>' \
    '    <profile type="My Type">' '        <eq gain="5" it'"'"'s="x"/>' '    </profile>' \
    "    <profile type='say \"hi\"'>" '        <eq gain="2"/>' '    </profile>' \
    '    <profile type="Müsic ☕">' '        <room size="large"/>' '    </profile>' \
    $'    <profile type="a\tb">' '        <eq gain="4"/>' '    </profile>' \
    $'    <profile type="\xff\xfe">' '        <eq gain="3"/>' '    </profile>' \
    '    <peripheral>' \
    '        <endpoint guid="{0.0.0.00000000}.{a b}" tuning_file="ab.bin"/>' \
    '        <endpoint guid="{A,B}" tuning_file="comma.bin"/>' \
    '        <endpoint guid="" tuning_file="empty.bin"/>' \
    '    </peripheral>' \
    '</Runtime>' >runtime.xml
}

group_list() {
  # Every key that list prints is taken by get, as one argument and as the words a shell
  # reads from it, and gives the value that show --json holds for it.
  new_case keys
  write_quoting_file
  run list
  expect_status 0
  expect_out "profile
info 'My Type' eq gain
info 'My Type' eq 'it'\\\\''s'
info 'say \"hi\"' eq gain
info 'Müsic ☕' room size
info \$'a\\\\x09b' eq gain
info \$'\\\\xff\\\\xfe' eq gain
peripheral '{0.0.0.00000000}.{a b}'
peripheral '{A,B}'
peripheral ''
"
  cp "$case_folder.out" keys.txt
  local -a values=("(not stored)" 5 x 2 large 4 3 ab.bin comma.bin empty.bin)
  local line index=0
  while IFS= read -r line; do
    run get "$line"
    expect_status 0
    expect_out "${values[$index]}\n"
    # The words a shell reads from the line; bytes that are not UTF-8 do not pass a Windows
    # command line.
    if ! under_wine || [[ $line != *'\xff'* ]]; then
      local -a words=()
      eval "words=($line)"
      run get "${words[@]}"
      expect_status 0
      expect_out "${values[$index]}\n"
    fi
    index=$((index + 1))
  done <keys.txt
  checks=$((checks + 1))
  [[ $index -eq ${#values[@]} ]] || fail "list printed $index keys"

  # show prints the same keys, and tells a stored "(not stored)" from a missing value.
  run show
  expect_status 0
  checks=$((checks + 1))
  grep -qxF "profile                              '(not stored)'" "$case_folder.out" &&
    grep -qxF 'enabled                              (not stored)' "$case_folder.out" ||
    fail "show: $(cat -A "$case_folder.out")"
  while IFS= read -r line; do
    checks=$((checks + 1))
    grep -qF -- "$line " "$case_folder.out" || fail "show lacks the key $line"
  done <keys.txt

  # list --json and get --json parse, and agree with show --json.
  run list --json
  expect_status 0
  cp "$case_folder.out" keys.json
  run show --json
  cp "$case_folder.out" show.json
  json_check '
import json, sys
keys = json.load(open(sys.argv[1])); show = json.load(open(sys.argv[2]))
def text(t): return bytes.fromhex(t["hex"]) if isinstance(t, dict) else t.encode()
want = []
if show["selected_profile"] is not None: want.append([b"profile"])
for p in show["profiles"]:
    for v in p["values"]: want.append([b"info", text(p["type"]), text(v["element"]), text(v["attribute"])])
for e in show["peripherals"]: want.append([b"peripheral", text(e["guid"])])
got = [[text(w) for w in k] for k in keys]
if got != want: sys.exit("list --json %r, show --json %r" % (got, want))
' keys.json show.json
  local -a json_cases=(
    'get --json profile|{"selected_profile":"(not stored)"}|0'
    'get --json system-id|{"system_id":null}|1'
    "get --json info 'My Type' eq gain|"'{"profiles":[{"type":"My Type","values":[{"element":"eq","attribute":"gain","value":"5"}]}]}|0'
    'get --json peripheral {C}|{"peripherals":[{"guid":"{C}","tuning_file":null}]}|1'
  )
  local entry args want code
  for entry in "${json_cases[@]}"; do
    IFS='|' read -r args want code <<<"$entry"
    local -a words=()
    eval "words=($args)"
    run "${words[@]}"
    expect_status "$code"
    expect_out "$want\n"
    json_check 'import json,sys; json.load(open(sys.argv[1]))' "$case_folder.out"
  done
  run get --json info $'\xff\xfe' eq gain
  if ! under_wine; then
    expect_out '{"profiles":[{"type":{"hex":"fffe"},"values":[{"element":"eq","attribute":"gain","value":"3"}]}]}\n'
  fi
  run check --json
  expect_status 0
  json_check '
import json, sys
c = json.load(open(sys.argv[1]))
if c["state"] != "readable runtime file" or not c["saves"].startswith("land"): sys.exit(repr(c))
' "$case_folder.out"
  run unset --json info 'My Type'
  expect_status 0
  expect_out '{"changes":[{"key":"profiles","type":"My Type","element":"eq","attribute":"gain","old":"5","new":null},{"key":"profiles","type":"My Type","element":"eq","attribute":"it'"'"'s","old":"x","new":null}]}\n'
}

group_conventions() {
  # watch --timeout takes decimal seconds; nothing changed is 1, a value out of range 2.
  new_case watch-decimal
  runtime_file '<Runtime/>' >runtime.xml
  local timeout
  for timeout in 0.5 0 1.25; do
    run watch --timeout "$timeout"
    expect_status 1
    expect_no_out
  done
  for timeout in -1 86400.5 x; do
    run watch --timeout "$timeout"
    expect_status 2
  done

  # Every command's --help has an example that names the command, and the exit codes.
  local help
  for help in show list get set "set profile" "set info" unset watch export import check; do
    new_case "help-${help// /-}"
    # shellcheck disable=SC2086
    run $help --help
    expect_status 0
    checks=$((checks + 1))
    grep -q "^Examples:" "$case_folder.out" &&
      grep -q "^  kavix_runtime_tool .* $help" "$case_folder.out" &&
      grep -q '^  5  the change was saved' "$case_folder.out" ||
      fail "$help --help: $(cat "$case_folder.out")"
  done

  # Control bytes of a stored text never reach standard error raw: the export's note and
  # get's "not stored" line escape them.
  new_case control-notes
  runtime_file '<Runtime>' $'    <profile type="\e]0;owned\a">' '        <eq gain="1"/>' '    </profile>' \
    $'    <profile>\e[31m</profile>' '</Runtime>' >runtime.xml
  run export
  expect_status 0
  run get info $'\e]0;owned\a' eq bass
  expect_status 1
  checks=$((checks + 1))
  ! grep -q $'\e' "$case_folder.err" || fail "stderr holds ESC: $(cat -A "$case_folder.err")"
  grep -qF '\x1b]0;owned\x07' "$case_folder.err" || fail "stderr: $(cat -A "$case_folder.err")"
  run export
  ! grep -q $'\e' "$case_folder.err" || fail "export's note holds ESC: $(cat -A "$case_folder.err")"
  # On a pipe, get prints the bytes as stored; on a terminal, escaped.
  runtime_file '<Runtime>' $'    <selected_profile value="\e]0;owned\a"/>' '</Runtime>' >runtime.xml
  run get profile
  expect_out '\e]0;owned\a\n'
  if ! under_wine; then
    local tool_line
    tool_line=$(printf '%q ' "${TOOL[@]}")
    script -qec "$tool_line get profile" /dev/null </dev/null >"$case_folder.out" 2>&1
    checks=$((checks + 1))
    grep -qF '\x1b]0;owned\x07' "$case_folder.out" && ! grep -q $'\e' "$case_folder.out" ||
      fail "get on a terminal: $(cat -A "$case_folder.out")"
  fi

  # C1 controls (CSI, OSC) and bidirectional controls, in a value and in a key: list and show
  # quote them as $'\xNN...' always; on a terminal get writes them as \xNN and the JSON of
  # show --json and get --json as \uNNNN (the same text to a JSON reader). On a pipe, get
  # and the JSON give the stored bytes.
  new_case terminal-controls
  local controls=$'\xc2\x9b31m\xc2\x9d0;x\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9\x7f'
  runtime_file '<Runtime>' "    <selected_profile value=\"v$controls\"/>" \
    "    <profile type=\"T$controls\">" '        <eq gain="1"/>' '    </profile>' \
    '</Runtime>' >runtime.xml
  local raw_controls=$'(\xc2[\x80-\x9f]|\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6-\xa9]|\x7f)'
  local escaped='\xc2\x9b31m\xc2\x9d0;x\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9\x7f'
  local json_escaped='\u009b31m\u009d0;x\u202a\u202e\u2066\u2069\u007f'
  local -a terminal_cases=(
    "get profile|v$escaped"
    "list|info \$'T$escaped' eq gain"
    "show|\$'v$escaped'"
    "show --json|\"v$json_escaped\""
    "get --json profile|\"v$json_escaped\""
  )
  local entry command want
  for entry in "${terminal_cases[@]}"; do
    IFS='|' read -r command want <<<"$entry"
    # shellcheck disable=SC2086
    run $command
    expect_status 0
    if [[ $command == list || $command == show ]]; then
      checks=$((checks + 1))
      grep -qF -- "$want" "$case_folder.out" && ! LC_ALL=C grep -qE "$raw_controls" "$case_folder.out" ||
        fail "$command on a pipe: $(cat -A "$case_folder.out")"
    else
      checks=$((checks + 1))
      grep -qF -- "v$controls" "$case_folder.out" || fail "$command on a pipe: $(cat -A "$case_folder.out")"
    fi
    under_wine && continue
    script -qec "$(printf '%q ' "${TOOL[@]}") $command" /dev/null </dev/null >"$case_folder.out" 2>&1
    checks=$((checks + 1))
    grep -qF -- "$want" "$case_folder.out" && ! LC_ALL=C grep -qE "$raw_controls" "$case_folder.out" ||
      fail "$command on a terminal: $(cat -A "$case_folder.out")"
    if [[ $command == *--json* ]]; then
      tr -d '\r' <"$case_folder.out" >"$case_folder.json"
      json_check 'import json, sys
doc = json.load(open(sys.argv[1]))
if doc["selected_profile"] != "v\x9b31m\x9d0;x\u202a\u202e\u2066\u2069\x7f": sys.exit(repr(doc))' \
        "$case_folder.json"
    fi
  done
}

# The installed tree: the tool's folder's parent.
installed_prefix() {
  local tool=${TOOL[${#TOOL[@]} - 1]}
  cd "$(dirname "$tool")/.." && pwd
}

group_completion() {
  # The installed completion, sourced by bash, completes commands, options and the keys of
  # the file named by -f, which it reads through the tool's own list.
  new_case completion
  write_quoting_file
  run list
  cp "$case_folder.out" keys.txt
  local script
  script="$(installed_prefix)/share/bash-completion/completions/kavix_runtime_tool"
  checks=$((checks + 1))
  [[ -f $script ]] || fail "no completion at $script"
  local tool_words
  tool_words=$(printf '%q ' "${TOOL[@]}")
  # complete_words WORDS...: the completions bash offers for WORDS, the last being the word
  # under the cursor, one a line.
  complete_words() {
    bash --norc --noprofile -c '
      source "$1"; shift
      eval "kavix_runtime_tool() { $1 \"\$@\"; }"; shift
      complete -p kavix_runtime_tool >/dev/null || exit 3
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _kavix_runtime_tool
      printf "%s\n" "${COMPREPLY[@]}"' completion "$script" "$tool_words" "$@"
  }
  checks=$((checks + 1))
  [[ $(bash --norc --noprofile -c 'source "$1"; complete -p kavix_runtime_tool' x "$script") == \
    "complete -F _kavix_runtime_tool kavix_runtime_tool" ]] || fail "complete -p: not set"
  complete_words kavix_runtime_tool -f runtime.xml get "" >offered.txt
  checks=$((checks + 1))
  cmp -s offered.txt keys.txt || fail "get offers $(cat offered.txt), list gives $(cat keys.txt)"
  complete_words kavix_runtime_tool -f runtime.xml unset "info" >offered.txt
  checks=$((checks + 1))
  [[ $(grep -c . offered.txt) -eq 6 ]] && ! grep -qv '^info ' offered.txt ||
    fail "unset info offers $(cat offered.txt)"
  # After a word of the key (get info <TAB>), the rest of each key that begins with it.
  complete_words kavix_runtime_tool -f runtime.xml get info "" >offered.txt
  checks=$((checks + 1))
  sed -n 's/^info //p' keys.txt | cmp -s - offered.txt ||
    fail "get info offers $(cat offered.txt), list gives $(cat keys.txt)"
  local -a cases=(
    "|show list get set unset watch export import check"
    "un|unset"
    "unset --d|--dry-run"
    "import --r|--replace"
    "watch --t|--timeout"
    "set |enabled profile system-id info peripheral"
    "set enabled |0 1"
    "--v|--version"
  )
  local entry typed want got
  for entry in "${cases[@]}"; do
    IFS='|' read -r typed want <<<"$entry"
    local -a words=()
    read -r -a words <<<"$typed"
    [[ -z $typed || $typed == *' ' ]] && words+=("")
    got=$(complete_words kavix_runtime_tool "${words[@]}" | tr '\n' ' ')
    checks=$((checks + 1))
    [[ $got == "$want " ]] || fail "completing [$typed] offers [$got], expected [$want]"
  done
}

group_manual() {
  # The installed manual page renders with man -l and groff -ww without a warning, and
  # names every command and exit code.
  new_case manual
  local page
  page="$(installed_prefix)/share/man/man1/kavix_runtime_tool.1"
  checks=$((checks + 1))
  [[ -f $page ]] || fail "no manual page at $page"
  MANWIDTH=80 man -l "$page" >man.txt 2>man.err
  checks=$((checks + 1))
  [[ $? -eq 0 && ! -s man.err ]] || fail "man -l: $(cat man.err)"
  groff -man -Tutf8 -ww "$page" >/dev/null 2>groff.err
  checks=$((checks + 1))
  [[ ! -s groff.err ]] || fail "groff: $(cat groff.err)"
  local word
  for word in show list get set unset watch export import check KAVIX_RUNTIME_FILE \
    KAVIX_RUNTIME_LOG "EXIT STATUS" "--dry-run" "--json"; do
    checks=$((checks + 1))
    grep -qF -- "$word" man.txt || fail "the manual page lacks $word"
  done
  local code
  for code in 0 1 2 3 4 5; do
    checks=$((checks + 1))
    grep -qE "^       $code +" man.txt || fail "the manual page lacks exit code $code"
  done
  checks=$((checks + 1))
  grep -qF "$(${TOOL[@]+"${TOOL[@]}"} --version)" <(echo "kavix_runtime_tool $(grep -o 'Kavix Runtime [0-9.]*' "$page" | cut -d' ' -f3)") ||
    fail "the manual page's version is not the tool's"
}

group_import_bounds() {
  # An import reads its document by its shape: deep nesting, a long list of entries of the
  # wrong kind, and a document larger than a runtime file may be are each refused (exit 2,
  # nothing stored, the runtime file as it was). Natively the tool runs within 512 MiB of
  # address space, far below what building such documents whole would take.
  # (Not under Wine, nor for a build whose sanitizers reserve more address space up front.)
  local limit=""
  under_wine || limit="ulimit -v $((512 << 10));"
  [[ -n $limit ]] && ! (eval "$limit" && exec "${TOOL[@]}" --version) >/dev/null 2>&1 && limit=""
  local -a documents=(deep wide deep-values oversized)
  local name
  for name in "${documents[@]}"; do
    new_case "import-$name"
    write_shadowed_file
    cp runtime.xml "$case_folder.copy"
    case $name in
      deep) head -c $((20 << 20)) /dev/zero | tr '\0' '[' >"$name.json" ;;
      wide)
        {
          printf '{"profiles":['
          head -c $((5 << 20)) /dev/zero | tr '\0' '0' | sed 's/0/0,/g'
          printf '0]}'
        } >"$name.json"
        ;;
      deep-values)
        {
          printf '{"profiles":[{"type":"a","values":'
          head -c $((20 << 20)) /dev/zero | tr '\0' '['
        } >"$name.json"
        ;;
      # Sparse: no disk is spent on it, and no byte of it is read.
      oversized) truncate -s $(((256 << 20) + 1)) "$name.json" ;;
    esac
    local from
    for from in file stdin; do
      if [[ $from == file ]]; then
        (eval "$limit" && exec "${TOOL[@]}" import "$name.json") \
          >"$case_folder.out" 2>"$case_folder.err" </dev/null
      else
        (eval "$limit" && exec "${TOOL[@]}" import -) \
          >"$case_folder.out" 2>"$case_folder.err" <"$name.json"
      fi
      status=$?
      expect_status 2
      expect_no_out
      expect_error_line
      checks=$((checks + 1))
      grep -q "refused: .*unchanged" "$case_folder.err" || fail "$from: $(head -c 300 "$case_folder.err")"
      checks=$((checks + 1))
      cmp -s runtime.xml "$case_folder.copy" || fail "import of $name from $from changed the file"
      expect_listing runtime.xml "$name.json"
    done
    rm -f "$name.json"
  done
}

if ! declare -F "group_$GROUP" >/dev/null; then
  echo "tool_test.sh: unknown group $GROUP" >&2
  exit 2
fi
"group_$GROUP"
echo "tool $GROUP: $checks checks, $failures failed"
[[ $failures -eq 0 ]]
