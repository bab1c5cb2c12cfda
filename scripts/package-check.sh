#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, checks it with lintian (no error, no warning) and its
# AppStream metadata with appstreamcli, installs it with apt into a fresh Debian root
# made by debootstrap (nothing of this machine's but the package), and runs the
# installed programs there: --version, valkoran-cli --help and help send, the bash
# completion, a read of the simulated ESC, and a screenshot of the window on the
# offscreen platform. Needs root (or sudo) for debootstrap and chroot, and the Debian
# mirror.
#   scripts/package-check.sh [SHOT.png]   (default: build/package-check/shot.png)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing
build

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
WORK="$BUILD/package-check"
FRESH="$WORK/root"
SHOT="${1:-$WORK/shot.png}"
SUITE="${VALKORAN_DEBIAN_SUITE:-bookworm}"
MIRROR="${VALKORAN_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

echo "== package" >&2
rm -f "$BUILD"/valkoran_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
DEB="$(ls "$BUILD"/valkoran_*.deb)"
dpkg-deb --info "$DEB" | sed -n '/Depends/p' >&2
VERSION="$(dpkg-deb -f "$DEB" Version)"

echo "== lintian" >&2
# Errors and warnings fail the check; the informational tags are printed for reading.
lintian --display-info --fail-on error,warning "$DEB" >&2 2> >(grep -v 'running with root privileges' >&2)
echo "lintian: no error, no warning" >&2

echo "== appstreamcli validate" >&2
rm -rf "$WORK/unpacked" && mkdir -p "$WORK/unpacked"
dpkg-deb -x "$DEB" "$WORK/unpacked"
# The metadata and the desktop entry it launches, as the package installs them.
appstreamcli validate-tree --no-net "$WORK/unpacked" >&2

echo "== fresh root ($SUITE, minbase)" >&2
"${SUDO[@]}" rm -rf "$FRESH"
mkdir -p "$WORK"
for attempt in 1 2; do
  "${SUDO[@]}" debootstrap --variant=minbase "$SUITE" "$FRESH" "$MIRROR" > "$WORK/debootstrap.log" 2>&1 && break
  [ "$attempt" = 2 ] && { tail -20 "$WORK/debootstrap.log" >&2; exit 1; }
  "${SUDO[@]}" rm -rf "$FRESH"
done
"${SUDO[@]}" cp "$DEB" "$FRESH/tmp/valkoran.deb"
"${SUDO[@]}" cp "$ROOT/tests/cli/completion_test.sh" "$FRESH/tmp/completion_test.sh"

# Inside a private mount namespace: /proc and a pty instance of the root's own for the
# simulated ESC's link; both vanish with the namespace.
"${SUDO[@]}" unshare --mount --propagation private bash -euo pipefail -s "$FRESH" "$VERSION" <<'INSIDE' >&2
R="$1"
VERSION="$2"
mount -t proc proc "$R/proc"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$R/dev/pts"
rm -f "$R/dev/ptmx" && ln -s pts/ptmx "$R/dev/ptmx"
in_root() { chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "-- apt install ./valkoran.deb"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/valkoran.deb > /dev/null
in_root dpkg -s valkoran | sed -n '/^Status/p'

echo "-- what the package put in place"
for f in /usr/bin/valkoran /usr/bin/valkoran-cli /usr/bin/esc-sim /usr/share/valkoran/assets/db.sqlite \
         /usr/share/valkoran/res/scroll_bg.bmp /usr/share/valkoran/wav/sound32.wav \
         /usr/share/applications/valkoran.desktop /usr/share/icons/hicolor/256x256/apps/valkoran.png \
         /usr/lib/udev/rules.d/70-valkoran-cp210x.rules \
         /usr/share/man/man1/valkoran.1.gz /usr/share/man/man1/valkoran-cli.1.gz /usr/share/man/man1/esc-sim.1.gz \
         /usr/share/bash-completion/completions/valkoran-cli /usr/share/doc/valkoran/copyright \
         /usr/share/doc/valkoran/changelog.gz; do
  test -e "$R$f" || { echo "missing: $f"; exit 1; }
done
if in_root sh -c 'command -v udevadm' > /dev/null && in_root udevadm verify --help > /dev/null 2>&1; then
  in_root udevadm verify /usr/lib/udev/rules.d/70-valkoran-cp210x.rules
fi

test -n "$(ls "$R"/usr/share/metainfo/*.metainfo.xml)"
echo "-- the manual pages"
ls "$R"/usr/share/man/man1/ | grep -E '^(valkoran|valkoran-cli|esc-sim)\.1\.gz$'

echo "-- --version"
for program in valkoran-cli valkoran; do
  line="$(in_root "$program" --version)"
  echo "$line"
  test "$line" = "$program $VERSION" || { echo "expected: $program $VERSION"; exit 1; }
done
echo "-- valkoran-cli --help"
in_root valkoran-cli --help | head -3
echo "-- valkoran-cli help send (the parameters and their values)"
in_root valkoran-cli help send > "$R/tmp/help-send.txt"
sed -n '/^ABS (/,/^PercentDragBrake/p' "$R/tmp/help-send.txt" | head -4
test "$(grep -cE '^[A-Za-z0-9]+ \(' "$R/tmp/help-send.txt")" = 14
echo "-- the installed bash completion"
in_root bash /tmp/completion_test.sh /usr/share/bash-completion/completions/valkoran-cli /usr/bin
echo "-- valkoran-cli --demo read (the installed simulator, database and catalogue)"
in_root valkoran-cli --demo read > "$R/tmp/read.json"
grep -q '"model": *"Valkoran-P"' "$R/tmp/read.json" || { cat "$R/tmp/read.json"; exit 1; }
in_root valkoran-cli --demo=hybrid recommend | head -c 120; echo
echo "-- as an ordinary user: a setup of the simulated ESC saved and loaded back"
in_root useradd --create-home racer
as_racer() { chroot --userspec=racer:racer "$R" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/racer LANG=C.UTF-8 "$@"; }
as_racer valkoran-cli --demo=hybrid save /home/racer/club-track.json
as_racer valkoran-cli --demo=hybrid load /home/racer/club-track.json > /dev/null
grep -q '"format_version": 1' "$R/home/racer/club-track.json"
echo "-- valkoran --demo --screenshot (offscreen, no display in the root)"
in_root valkoran --demo --screenshot /tmp/shot.png --after 2500
test -s "$R/tmp/shot.png"
INSIDE

cp "$FRESH/tmp/shot.png" "$SHOT"
echo "package check passed: $(basename "$DEB") installed into a fresh $SUITE root; window picture in $SHOT" >&2
