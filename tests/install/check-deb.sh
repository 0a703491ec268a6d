#!/usr/bin/env bash
# Builds the Debian package, checks its control data and contents, and runs the
# program unpacked from it (dpkg -x: no root, no container).
set -euo pipefail
cpack="$1" build="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$(ls "$tmp"/out/orvalis_*.deb)"
info="$(dpkg-deb -I "$deb")"
depends="$(sed -n 's/^ Depends: //p' <<<"$info")"
for d in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libsqlite3 fonts-wqy-microhei; do
  grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done

# apt can install it here: every dependency resolves (simulated, nothing is installed).
apt-get install -s --no-install-recommends "$deb" 2>&1 | grep -q '^Conf orvalis ' \
  || fail "apt-get cannot install $(basename "$deb"): $(apt-get install -s --no-install-recommends "$deb" 2>&1 | tail -n 3)"

dpkg -x "$deb" "$tmp/root"
for f in usr/bin/orvalis usr/share/orvalis/Reports/frm_huiyuan.fr3 usr/share/orvalis/IMG/Card.png \
  usr/share/orvalis/help/index.html usr/share/orvalis/nopic.jpg usr/share/applications/org.orvalis.Orvalis.desktop \
  usr/share/metainfo/org.orvalis.Orvalis.metainfo.xml usr/share/icons/hicolor/scalable/apps/org.orvalis.Orvalis.svg; do
  [ -e "$tmp/root/$f" ] || fail "the package lacks /$f"
done

export HOME="$tmp/user" XDG_DATA_HOME="$tmp/user/data"
unset ORVALIS_HOME DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM || true
"$tmp/root/usr/bin/orvalis" --init-db >/dev/null || fail "the unpacked program cannot create its database"
[ -f "$XDG_DATA_HOME/orvalis/Reports/frx_bill.fr3" ] || fail "the unpacked program did not fill the user's home"
echo "package $(basename "$deb") is complete"
