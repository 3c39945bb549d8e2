#!/bin/sh
# Company server throughput and publication cost, as ratios measured side by side in one run.
#   1. GET /v1/eu and GET /v1/projetos over loopback with wrk (64 connections) against the same
#      dispatcher and store work (what runs under the server lock) in a tight loop in-process:
#      the ceiling for a server that serialises its store work. Goal: at least 0.5.
#   2. An 8 MB publication (parse, check, rebuild, write) against parsing and dumping the same
#      JSON alone with nlohmann. Goal: at most 3. Also printed: where a publication's time goes
#      (parse, check and rebuild, writing the text, the store's durable commit) beside the
#      disk's floor for that commit (the text written and synced twice, as WAL and checkpoint
#      do), and the ratio against parsing plus our own writer. Last, the p99 of GET /v1/eu
#      while 8 MB publications arrive over HTTP, against a budget of 500 ms: a member's listing
#      that waits longer than half a second for another member's publication is a stall they
#      notice.
#   3. The HTTP floor of this machine: wrk against a responder that only echoes a fixed answer.
#   4. A member on one host listing the projects alone and while five other hosts flood the
#      join route (half-sent bodies, bodies declared near the cap): a small multiple at most.
# wrk runs 2 threads, 64 connections, unpinned, like every other process here.
# Each figure is the median of REPEAT runs (default 3). Each goal is printed with its figure,
# and the script exits with status 1 when one is missed. Needs wrk and curl; not part of make test.
# Usage: bench/company/measure.sh [build-dir]
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
REPEAT=${REPEAT:-3}
SECS=${SECS:-5}
BIN="$BUILD/bench/company/company_bench"
[ -x "$BIN" ] || { echo "build first: cmake --build $BUILD --target company_bench"; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)"; exit 1; }

tmp=$(mktemp -d)
trap 'kill $srvpid 2>/dev/null || true; rm -rf "$tmp"' EXIT
mkfifo "$tmp/input"
"$BIN" serve "$tmp/server" < "$tmp/input" > "$tmp/output" &
srvpid=$!
exec 3> "$tmp/input"
while [ ! -s "$tmp/output" ]; do sleep 0.1; done
read -r port token < "$tmp/output"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# goal VALUE ">=" | "<=" LIMIT: prints whether the goal is met and notes a miss in a file (it
# runs in a command substitution, whose variables do not reach the script).
goal() {
  if awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN {exit !(op == ">=" ? v >= l : v <= l)}'; then
    echo "met"
  else
    echo "$1 $2 $3" >> "$tmp/missed"
    echo "MISSED"
  fi
}

for route in eu projetos; do
  : > "$tmp/wrk"; : > "$tmp/ref"
  for i in $(seq "$REPEAT"); do
    wrk -t2 -c64 -d"${SECS}s" -H "Authorization: Bearer $token" "http://127.0.0.1:$port/v1/$route" \
      | awk '/Requests\/sec/ {print $2}' >> "$tmp/wrk"
    "$BIN" reference "$tmp/ref$route$i" "$route" "$SECS" >> "$tmp/ref"
  done
  w=$(median < "$tmp/wrk"); r=$(median < "$tmp/ref")
  ratio=$(echo "$w $r" | awk '{printf "%.2f", $1/$2}')
  echo "GET /v1/$route: server $w req/s, in-process store loop $r ops/s, ratio $ratio (goal >= 0.5: $(goal "$ratio" ">=" 0.5))"
done

# The HTTP floor: what wrk gets from two asio threads that answer every request with the same
# bytes as GET /v1/eu, without parsing, hand-off or store work. Far above the server, it shows
# that neither wrk nor loopback is what limits the server.
curl -s -H "Authorization: Bearer $token" -o "$tmp/eu.json" "http://127.0.0.1:$port/v1/eu"
mkfifo "$tmp/floor-input"
"$BIN" floor "$tmp/eu.json" < "$tmp/floor-input" > "$tmp/floor-output" &
floorpid=$!
exec 4> "$tmp/floor-input"
while [ ! -s "$tmp/floor-output" ]; do sleep 0.1; done
read -r floor < "$tmp/floor-output"
: > "$tmp/wrk"
for i in $(seq "$REPEAT"); do
  wrk -t2 -c64 -d"${SECS}s" "http://127.0.0.1:$floor/v1/eu" | awk '/Requests\/sec/ {print $2}' >> "$tmp/wrk"
done
exec 4>&-
wait $floorpid
echo "HTTP floor (fixed answer on two threads, no store): $(median < "$tmp/wrk") req/s"

"$BIN" publication "$((REPEAT * 2 + 1))" > "$tmp/publication"
sed 's/^/8 MB publication: /' "$tmp/publication"
ratio=$(awk '$1 == "bytes" {print $NF}' "$tmp/publication")
echo "8 MB publication ratio $ratio (goal <= 3: $(goal "$ratio" "<=" 3))"

"$BIN" body "$tmp/body.json"
( for i in $(seq 5); do
    curl -s -o /dev/null -X POST -H "Authorization: Bearer $token" -H "Content-Type: application/json" \
      --data-binary "@$tmp/body.json" "http://127.0.0.1:$port/v1/projetos/grande"
  done ) &
pubpid=$!
p99=$(wrk -t2 -c64 -d"${SECS}s" --latency -H "Authorization: Bearer $token" "http://127.0.0.1:$port/v1/eu" \
  | awk '$1 == "99%" {print $2}')
wait $pubpid
# wrk writes the latency with its unit (us, ms, s, m).
p99_ms=$(echo "$p99" | awk '{v = $1 + 0; u = $1; sub(/^[0-9.]+/, "", u)
  print (u == "us" ? v / 1000 : u == "s" ? v * 1000 : u == "m" ? v * 60000 : v)}')
echo "GET /v1/eu p99 during 8 MB publications: $p99 (budget 500 ms: $(goal "$p99_ms" "<=" 500))"
"$BIN" flood "$REPEAT" || echo "flood" >> "$tmp/missed"
exec 3>&-
wait $srvpid
[ ! -s "$tmp/missed" ] || { echo "a goal was missed"; exit 1; }
