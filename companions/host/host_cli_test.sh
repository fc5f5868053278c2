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

# Playing through the plug-in, with the constant engine: its voices sound Osc1 level / 128 until
# released (release 0 ends them at once).
play=$dir/play; mkdir -p "$play"
cp "$bin/BoomforgeLive.dll" "$bin/SIGPACK.dll" "$play/" && cp "$bin/constant_engine.dll" "$play/Boomforge_Eng.dll" || exit 1
# sounding RATE BLOCK TAIL COMMAND...: C3 and D3 sound (D3 on send track 2 too), then the commands.
sounding() {
  r=$1 b=$2 t=$3; shift 3
  host "$play/BoomforgeLive.dll" --quiet --rate "$r" --block "$b" --tail "$t" \
    set "C3 - Patch Level" 128 set "C3 - Osc1 Output Level" 64 set "D3 - Patch Level" 128 \
    set "D3 - Osc1 Output Level" 32 set "D3 - Send track number" 2 set "D3 - Send level" 128 "$@"
}
# wav_check FILE RATE: prints "frames F" and the first frame of each sounding run (left channel).
wav_check() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
assert b[:4] == b'RIFF' and b[8:12] == b'WAVE', 'not RIFF/WAVE'
fmt, ch, rate = struct.unpack_from('<HHI', b, 20)
assert (fmt, ch, rate) == (3, 2, int(sys.argv[2])), (fmt, ch, rate)
at = b.index(b'data'); n = struct.unpack_from('<I', b, at + 4)[0]
x = struct.unpack_from('<%df' % (n // 4), b, at + 8)
left = x[0::2]; starts = [i for i in range(len(left)) if left[i] != 0 and (i == 0 or left[i - 1] == 0)]
print('frames', len(left), 'starts', ' '.join(map(str, starts)), 'peak', max(abs(v) for v in x) if x else 0)
PY
}
printf 'tempo 120\n# two hits of C3, one of D3\nC3 x... x...\n38 ..X.\n' >"$dir/beat.pat"
sounding 22050 100 10 play-pattern "$dir/beat.pat" "$dir/beat.wav"
expect "pattern" 0 out "rendered 1.000 s (22050 frames at 22050 Hz, blocks of 100): 3 voices"
expect "pattern send files" 0 out "beat.send2.wav"
wav_check "$dir/beat.wav" 22050 >"$dir/check"; cat "$dir/check"
# Steps are 0.125 s (2756.25 frames): C3 at frames 0 and 11025, D3 at 5513, each a step long.
expect "pattern: hits at their frames" 0 check "frames 22050 starts 0 5513 11025 peak"
wav_check "$dir/beat.send2.wav" 22050 >"$dir/check"
expect "pattern: the send track carries D3 only" 0 check "starts 5513 peak"
printf 'tempo 120\n36 x\nbanana x\n' >"$dir/bad.pat"
host "$play/BoomforgeLive.dll" --quiet play-pattern "$dir/bad.pat" "$dir/bad.wav"
expect "bad pattern" 1 err1 "bad.pat: line 3: \"banana\" is neither a statement nor a note"; one_line "bad pattern"

# A type 1 MIDI file: a tempo track (120 BPM, then 60 BPM at the first quarter) and a track
# with C3 on channel 10 at 0 and at the second quarter, each a quarter long (96 ticks).
{ printf 'MThd\000\000\000\006\000\001\000\002\000\140'
  printf 'MTrk\000\000\000\022\000\377\121\003\007\241\040\140\377\121\003\017\102\100\000\377\057\000'
  printf 'MTrk\000\000\000\022\000\231\044\100\140\044\000\140\044\100\140\211\044\000\000\377\057\000'
} >"$dir/beat.mid"
sounding 48000 512 0 play-midi "$dir/beat.mid" "$dir/mid.wav"
expect "midi" 0 out "rendered 2.500 s (120000 frames at 48000 Hz, blocks of 512): 2 voices"
wav_check "$dir/mid.wav" 48000 >"$dir/check"; cat "$dir/check"
# 0.5 s at 120 BPM, then a silent second quarter at 60 BPM, the second hit at 1.5 s.
expect "midi: hits at their frames" 0 check "frames 120000 starts 0 72000 peak"
head -c 30 "$dir/beat.mid" >"$dir/cut.mid"
host "$play/BoomforgeLive.dll" --quiet play-midi "$dir/cut.mid" "$dir/cut.wav"
expect "cut MIDI file" 1 err1 "cut.mid: the MIDI file is cut short in a chunk"; one_line "cut MIDI file"
sounding 44100 512 1 play-notes "36,38@0.5" "$dir/notes.wav" play-notes "125" "$dir/n2.wav"
expect "notes" 0 out "): 2 voices"
expect "notes outside the plug-in's are skipped" 0 out "0 voices, 1 notes outside 0..119 skipped"
host --help; expect "help tells the pattern format" 0 out "NOTE HITS"

[ $fails = 0 ]
