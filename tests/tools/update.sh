#!/usr/bin/env bash
# vimble-devtool update: the checker against a loopback HTTPS server that serves files.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

site="$home/site"
mkdir -p "$site/downloads"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$home/key.pem" -out "$home/cert.pem" 2>/dev/null
echo '{"format":1,"apps":{"vimble":"1.3.0","other":"7"}}' >"$site/downloads/versions.json"

# Serves the files under $site over HTTPS on a free loopback port, which it prints first.
python3 -c '
import http.server, ssl, sys
handler = lambda *a: http.server.SimpleHTTPRequestHandler(*a, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
' "$site" "$home/cert.pem" "$home/key.pem" >"$home/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 100); do
    # The server's shell may not have opened its log yet.
    port=$(head -n 1 "$home/server.log" 2>/dev/null || true)
    [[ "$port" =~ ^[0-9]+$ ]] && break
    sleep 0.1
done
origin="https://127.0.0.1:$port"
# The checker logs failures on stderr; the checks compare what it prints on stdout.
stdout_of() { "$@" 2>/dev/null; }
link="$origin/downloads/vimble-latest.deb"

expect_output "untrusted server" $'check unreachable\noffer none' \
    stdout_of "$tool" update check --origin "$origin" --current 1.2
expect_output "answered" $'check answered\noffer 1.3.0 '"$link" \
    stdout_of "$tool" update check --origin "$origin" --ca "$home/cert.pem" --current 1.2
expect_output "relaunch offers at once" $'check not-due\noffer 1.3.0 '"$link" \
    "$tool" update check --origin "$origin" --ca "$home/cert.pem" --current 1.2
expect_output "set aside" "offer none" "$tool" update set-aside --origin "$origin" --current 1.2
expect_output "stays set aside" $'check not-due\noffer none' \
    "$tool" update check --origin "$origin" --current 1.2
expect_output "no version" $'check no-version\noffer none' \
    "$tool" update check --origin "$origin" --current 1.4-beta

expect_status "http origin" 2 "$tool" update check --origin "http://127.0.0.1:$port"
expect_status "origin with a path" 2 "$tool" update check --origin "$origin/downloads"
expect_status "missing origin" 2 "$tool" update check
expect_status "unknown verb" 2 "$tool" update fetch --origin "$origin"
expect_status "missing certificate file" 2 \
    "$tool" update check --origin "$origin" --ca "$home/none.pem"
finish
