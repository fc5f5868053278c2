#!/bin/sh
# host_cli_test.sh <wine-run> <bin folder>: velvo_host's command line against the real plug-in
# with the stand-in engine: help, one-line errors, parameters by name, state to a file and back.
run=$1; bin=$2
dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT
cp "$bin/BoomforgeLive.dll" "$bin/SIGPACK.dll" "$dir/" && cp "$bin/stand_in_engine.dll" "$dir/Boomforge_Eng.dll" || exit 1
fails=0
host() {
  "$run" "$bin/velvo_host.exe" "$@" >"$dir/raw" 2>"$dir/err"; rc=$?
  tr -d '\r' <"$dir/raw" >"$dir/out"; tr -d '\r' <"$dir/err" | grep -v '^wine-run:' >"$dir/err1"
}
expect() {  # expect <what> <rc> <file> <text>
  if [ "$rc" != "$2" ] || ! grep -qF -- "$4" "$dir/$3"; then
    echo "FAIL: $1 (status $rc, wanted $2; no \"$4\" in $3)"; cat "$dir/out" "$dir/err1"; fails=$((fails+1))
  else echo "ok: $1"; fi
}
one_line() {
  if [ "$(wc -l <"$dir/err1")" != 1 ]; then echo "FAIL: $1: not one line:"; cat "$dir/err1"; fails=$((fails+1)); fi
}
plug="$dir/BoomforgeLive.dll"

host --help; expect "help" 0 out "usage: velvo_host PLUGIN.dll"
host; expect "no plug-in" 1 err1 "velvo_host: no plug-in given"; one_line "no plug-in"
host "$dir/none.dll" info; expect "missing plug-in" 1 err1 "cannot load the plug-in library"; one_line "missing plug-in"
host "$plug" --quiet frobnicate; expect "unknown command" 1 err1 'unknown command "frobnicate"'; one_line "unknown command"
host "$plug" --quiet get "C4 - Nothing"; expect "unknown name" 1 err1 'no parameter named "C4 - Nothing"'
host --help; expect "help names the editor commands" 0 out "shot-modal FILE"
host "$plug" --quiet click Nowhere; expect "unknown control" 1 err1 'no control or point "Nowhere" on the editor'
one_line "unknown control"
host "$plug" --quiet click 10,20; expect "editor not shown" 1 err1 "the editor is not shown"
host "$plug" --quiet info; expect "info" 0 out "long name         Velvo Boomforge Live"
host "$plug" --quiet message 7 0 0; expect "message 7" 0 out "HandleMessage answered 2"
host "$plug" --quiet set "C4 - Patch Pan" -64 get "C4 - Patch Pan" save "$dir/state.bin"
expect "set by name" 0 out "C4 - Patch Pan                                  -64  100% left"
host "$plug" --quiet restore "$dir/state.bin" get 1; expect "restore" 0 out "-64  100% left"
head -c 100 "$dir/state.bin" >"$dir/short.bin"
host "$plug" --quiet restore "$dir/short.bin" get 1
expect "damaged state" 2 err1 "plug-in error in slot 3 (TransferState) of instance 1: the state is damaged"
expect "damaged state changes nothing" 2 out "0  Centered"
host "$plug" --instances 2 --quiet set 0 128 get 0 use 1 get 0 use 0 destroy get 0
expect "two instances: the first" 0 out "128  100%"
expect "two instances: the second apart, and alone after the first went" 0 out "0  0%"
[ "$(grep -c '0  0%' "$dir/out")" = 2 ] || { echo "FAIL: the second instance after the first went"; fails=$((fails+1)); }
host "$plug" --quiet message 666 0 0
expect "a crash in the plug-in is named" 3 err1 "velvo_host: crashed in slot 1 (HandleMessage) with exception 0xC0000005"
one_line "crash"
[ $fails = 0 ]
