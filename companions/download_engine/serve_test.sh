#!/bin/sh
# serve_test.sh <emulator> <test program> [args...]: runs the engine's HTTP tests against lighttpd
# and our fault server, both on free loopback ports, and stops both afterwards.
set -u
here=$(cd "$(dirname "$0")" && pwd)
emulator=$1
program=$2
shift 2
work=$(mktemp -d)
lpid=""
fpid=""
cleanup() {
  [ -n "$lpid" ] && kill "$lpid" 2>/dev/null
  [ -n "$fpid" ] && kill "$fpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mkdir "$work/www"
: > "$work/www/empty"
printf 'x' > "$work/www/one"
head -c 100000 /dev/urandom > "$work/www/small"
head -c 52428800 /dev/urandom > "$work/www/big"
for f in empty one small big; do
  echo "$f $(stat -c %s "$work/www/$f") $(sha256sum "$work/www/$f" | cut -d' ' -f1)"
done > "$work/www/manifest.txt"
# A package for the manager's install test.
python3 - "$work/www/pack.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Kit/kick.wav", bytes(range(256)) * 64)
    z.writestr("Kit/notes.txt", "two files\n")
PY

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/lighttpd.conf" <<EOF
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/lighttpd.log"
mimetype.assign = ( "" => "application/octet-stream" )
EOF
lighttpd -D -f "$work/lighttpd.conf" &
lpid=$!
# A certificate that no one trusts, and a server certificate issued by a test authority that the
# test program trusts in its own Wine prefix only. Wine matches the host against DNS names alone,
# so the trusted server is reached as localhost.
tls_failed() { echo "openssl could not make the test certificates"; exit 1; }
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$work/tls.key" -out "$work/tls.pem" 2>/dev/null || tls_failed
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vex Test Authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null || tls_failed
openssl x509 -in "$work/ca.pem" -outform DER -out "$work/ca.der" || tls_failed
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$work/server.key" -out "$work/server.csr" \
  2>/dev/null || tls_failed
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature,keyEncipherment" \
  "extendedKeyUsage=serverAuth" "subjectAltName=DNS:localhost,IP:127.0.0.1" > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null || tls_failed
cat "$work/server.pem" "$work/ca.pem" > "$work/server-chain.pem"
python3 "$here/fault_server.py" --root "$work/www" --port-file "$work/fault.port" --lifetime 600 \
  --tls "$work/tls.pem" "$work/tls.key" "$work/tls.port" \
  --tls "$work/server-chain.pem" "$work/server.key" "$work/trusted.port" &
fpid=$!

i=0
until [ -s "$work/fault.port" ] && curl -s -o /dev/null "http://127.0.0.1:$port/one"; do
  i=$((i + 1))
  [ $i -lt 100 ] || { echo "the test servers did not start"; cat "$work/lighttpd.log" 2>/dev/null; exit 1; }
  sleep 0.1
done

VEX_HTTP_PORT=$port VEX_FAULT_PORT=$(cat "$work/fault.port") VEX_TLS_PORT=$(cat "$work/tls.port") \
  VEX_TRUSTED_TLS_PORT=$(cat "$work/trusted.port") VEX_TEST_CA="$work/ca.der" \
  VEX_WWW="$work/www" "$emulator" "$program" "$@"
