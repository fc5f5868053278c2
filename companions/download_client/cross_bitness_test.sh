#!/bin/sh
# cross_bitness_test.sh <wine-run> <client.exe> <manager.exe>: a client of one bitness starts a
# manager side of the other, connects, hands it two requests and hears them finish.
wine_run=$1; client=$2; manager=$3
key="Software\\Quorvane\\Test\\CrossBitness$$"
out=$("$wine_run" "$client" --heartbeat-key "$key" --manager "$manager" \
      --manager-args "--heartbeat-key \"$key\" --lifetime 4000" --listen 1500 \
      --url http://127.0.0.1/packs/drums.zip --dest 'C:\Downloads\drums.zip' --info "Drum pack" \
      --url http://127.0.0.1/packs/keys.zip --subpath keys 2>&1)
echo "$out"
fail=0
for want in "connected number=" "sending request tag=1" "sending request tag=2" "released slot=1" \
            "request tag=1 flags=0 url=http://127.0.0.1/packs/drums.zip dest=C:\\Downloads\\drums.zip extra= info=Drum pack" \
            "request tag=2 flags=0 url=http://127.0.0.1/packs/keys.zip" "download finished"; do
  printf '%s\n' "$out" | grep -qF -- "$want" || { echo "missing: $want"; fail=1; }
done
"$wine_run" reg delete "HKCU\\$key" /f >/dev/null 2>&1
exit $fail
