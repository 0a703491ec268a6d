#!/usr/bin/env bash
# Installs into a temporary prefix and starts the installed program, as a user
# would, against a home that does not exist yet.
set -euo pipefail
cmake="$1" build="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/usr"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# A user with nothing yet: no display, no ORVALIS_HOME, an empty XDG data folder.
export HOME="$tmp/user" XDG_DATA_HOME="$tmp/user/data"
unset ORVALIS_HOME DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM || true
program="$prefix/bin/orvalis"
home="$XDG_DATA_HOME/orvalis"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" --help | grep -q -- '--home' || fail "--help does not list --home"
"$program" --help | grep -q '选项' || fail "--help is not in Chinese"
"$program" --init-db | grep -q '数据库已建立' || fail "--init-db did not create the database"
"$program" --check-ledger >/dev/null || fail "--check-ledger failed"
for f in Config.ini orvalis.db Reports/frm_huiyuan.fr3 Reports/frx_goods.fr3 IMG/Card.png help/index.html nopic.jpg; do
  [ -f "$home/$f" ] || fail "the per-user home lacks $f"
done
[ ! -e "$prefix/bin/Config.ini" ] || fail "Config.ini was written next to the program"

# The operator's redesign survives the next start; a deleted template comes back.
echo '<!-- redesigned -->' >>"$home/Reports/frx_goods.fr3"
rm "$home/Reports/frx_xinfeng.fr3"
"$program" --check-ledger >/dev/null || fail "second start failed"
grep -q redesigned "$home/Reports/frx_goods.fr3" || fail "a changed template was overwritten"
[ -f "$home/Reports/frx_xinfeng.fr3" ] || fail "a missing template was not copied again"

# --home and ORVALIS_HOME still win over the per-user home.
"$program" --home "$tmp/other" --init-db >/dev/null && [ -f "$tmp/other/orvalis.db" ] || fail "--home was not used"
ORVALIS_HOME="$tmp/env" "$program" --init-db >/dev/null && [ -f "$tmp/env/Reports/frx_bill.fr3" ] || fail "ORVALIS_HOME was not used"

desktop-file-validate "$prefix/share/applications/org.orvalis.Orvalis.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.orvalis.Orvalis.metainfo.xml" >/dev/null
for s in 16 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${s}x${s}/apps/org.orvalis.Orvalis.png" ] || fail "no ${s}px icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/org.orvalis.Orvalis.svg" ] || fail "no SVG icon"
[ -f "$prefix/share/orvalis/db/sqlite/schema.sql" ] || fail "no database scripts"
echo "installed program works"
