#!/usr/bin/env bash
# Two throw-away servers on one machine: each has its own folder and port, and
# stopping one leaves the other running. A third, durable one (the benchmarks') has
# fsync on where the tests' servers have it off, and a port keeps its kind.
set -euo pipefail
pg="$1"
ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1 || { echo "no PostgreSQL server binaries"; exit 77; }
# Ports of our own, so parallel runs of this test elsewhere do not meet.
a=$((56000 + $$ % 900 * 2))
b=$((a + 1))
c=$((57000 + $$ % 900))
durable_dir="$(mktemp -d)"
chmod 0755 "$durable_dir" # the cluster owner (postgres, when we are root) must reach it
export ORVALIS_PG_DURABLE_DIR="$durable_dir"
cleanup() {
  bash "$pg" stop "$a" >/dev/null 2>&1 || true; bash "$pg" stop "$b" >/dev/null 2>&1 || true
  bash "$pg" stop --durable "$c" >/dev/null 2>&1 || true; rm -rf "$durable_dir"
}
trap cleanup EXIT

conn_a="$(bash "$pg" start "$a" 2>/dev/null | tail -n 1)"
conn_b="$(ORVALIS_PG_PORT="$b" bash "$pg" start 2>/dev/null | tail -n 1)"
echo "A: $conn_a"
echo "B: $conn_b"
dir_a="$(sed -n 's/^host=\([^ ]*\) .*/\1/p' <<<"$conn_a")"
dir_b="$(sed -n 's/^host=\([^ ]*\) .*/\1/p' <<<"$conn_b")"
[ -n "$dir_a" ] && [ -n "$dir_b" ] && [ "$dir_a" != "$dir_b" ] || { echo "FAIL: servers share a folder"; exit 1; }
grep -q "port=$a " <<<"$conn_a" && grep -q "port=$b " <<<"$conn_b" || { echo "FAIL: wrong ports"; exit 1; }

query() { psql -X -qtA -h "$1" -p "$2" -U orvalis -d postgres -c 'select 1'; }
[ "$(query "$dir_a" "$a")" = 1 ] && [ "$(query "$dir_b" "$b")" = 1 ] || { echo "FAIL: a server does not answer"; exit 1; }
# Starting again reuses the running server of that port.
[ "$(bash "$pg" start "$a" 2>/dev/null | tail -n 1)" = "$conn_a" ] || { echo "FAIL: second start did not reuse"; exit 1; }

conn_c="$(bash "$pg" start --durable "$c" 2>/dev/null | tail -n 1)"
dir_c="$(sed -n 's/^host=\([^ ]*\) .*/\1/p' <<<"$conn_c")"
[[ "$dir_c" == "$durable_dir"/* ]] || { echo "FAIL: the durable server is not in its folder: $conn_c"; exit 1; }
setting() { psql -X -qtA -h "$1" -p "$2" -U orvalis -d postgres -c "show $3"; }
[ "$(setting "$dir_c" "$c" fsync)" = on ] && [ "$(setting "$dir_c" "$c" synchronous_commit)" = on ] \
  || { echo "FAIL: the durable server does not flush its commits"; exit 1; }
[ "$(setting "$dir_a" "$a" fsync)" = off ] || { echo "FAIL: the tests' server flushes"; exit 1; }
if bash "$pg" start "$c" >/dev/null 2>&1; then echo "FAIL: a fast start reused the durable server"; exit 1; fi
[ "$(bash "$pg" status --durable "$c")" = "$conn_c" ] || { echo "FAIL: durable status"; exit 1; }
bash "$pg" stop --durable "$c"
[ ! -e "$dir_c" ] || { echo "FAIL: durable folder left behind"; exit 1; }

bash "$pg" stop "$a"
if bash "$pg" status "$a" >/dev/null 2>&1; then echo "FAIL: A still running"; exit 1; fi
[ "$(bash "$pg" status "$b")" = "$conn_b" ] || { echo "FAIL: stopping A stopped B"; exit 1; }
[ "$(query "$dir_b" "$b")" = 1 ] || { echo "FAIL: B no longer answers"; exit 1; }
bash "$pg" stop "$b"
[ ! -e "$dir_a" ] && [ ! -e "$dir_b" ] || { echo "FAIL: folders left behind"; exit 1; }
echo "PASS"
