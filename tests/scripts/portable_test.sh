#!/usr/bin/env bash
# The portable folder on a plain Debian 12 without Qt: a minimal Debian (debootstrap, minbase)
# gets the folder copied in as from a stick, and the program's self-test runs there, offscreen
# and on an X display of the host's (Xvfb). Where this cannot be shown (not root, no debootstrap,
# no mirror, no mount namespaces) it says why and passes: the rest of the suite still counts.
#   portable_test.sh <source folder> <build folder>
# The minimal Debian is made once and kept outside the repository:
#   ROLVIK_CHROOT_CACHE (default ~/.cache/rolvik), ROLVIK_DEBIAN_MIRROR (default deb.debian.org)
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
cache=${ROLVIK_CHROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rolvik}
mirror=${ROLVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cannot() { echo "portable: NOT SHOWN on this machine: $*"; exit 0; }
fail() { echo "portable: FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || cannot "a chroot needs root"
command -v debootstrap >/dev/null || cannot "debootstrap is not installed (apt-get install debootstrap)"
command -v unshare >/dev/null || cannot "unshare is missing"
unshare --mount --fork true 2>/dev/null || cannot "mount namespaces are not allowed here"

base="$cache/bookworm-minbase"
if [ ! -x "$base/usr/bin/env" ]; then
  mkdir -p "$cache"
  rm -rf "$base.partial"
  echo "portable: making a minimal Debian 12 in $base (once)"
  debootstrap --variant=minbase bookworm "$base.partial" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    cannot "debootstrap failed (no mirror at $mirror?); see $cache/debootstrap.log"
  mv "$base.partial" "$base"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root"
cp -a "$base" "$root"
# Plain: no Qt, no X libraries, no fonts' configuration.
if compgen -G "$root/usr/lib/x86_64-linux-gnu/libQt6*" >/dev/null ||
  compgen -G "$root/usr/lib/x86_64-linux-gnu/libxcb*" >/dev/null; then
  fail "the minimal Debian in $base holds Qt or X libraries: remove it to make it again"
fi

# As a user copies it to a stick: the folder the run command installs, then moved.
stick="$root/media/stick/Rolvik"
mkdir -p "$(dirname "$stick")"
cmake --install "$build" --prefix "$tmp/Rolvik" >/dev/null
mv "$tmp/Rolvik" "$stick"
echo "portable: the folder is $(du -sh "$stick" | cut -f1) ($(ls "$stick/lib" | wc -l) libraries)"

# The program runs in the minimal Debian with only its own environment. /proc is what every
# Linux system has, and the loader finds $ORIGIN through it.
inside() {
  unshare --mount --fork sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    [ -n "$X11" ] && mkdir -p "$root/tmp/.X11-unix" && mount --bind "$X11" "$root/tmp/.X11-unix"
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/bin:/bin "$@"' sh "$root" "$@"
}
run_self_test() {
  local out
  out=$(inside "$@" /media/stick/Rolvik/rolvik --self-test 2>&1) ||
    fail "the self-test failed in the minimal Debian ($*):"$'\n'"$out"
  grep -q '^self-test: ok$' <<<"$out" || fail "no self-test report ($*):"$'\n'"$out"
  grep -q "in /media/stick/Rolvik\$" <<<"$out" || fail "the program does not know its folder:"$'\n'"$out"
  echo "$out" | grep '^self-test:' | sed "s/^/portable ($1): /"
}
X11="" run_self_test QT_QPA_PLATFORM=offscreen

# The X11 display plugin and the X libraries it brought, on a real X server of the host.
if command -v Xvfb >/dev/null; then
  display=$(for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  X11=/tmp/.X11-unix run_self_test QT_QPA_PLATFORM=xcb "DISPLAY=:$display"
else
  echo "portable: the X11 display was not tried: Xvfb is not installed"
fi

# Nothing was left beside the program, and the contact book of the folder was never touched.
[ -z "$(ls -A "$stick" | grep -v -e '^rolvik$' -e '^rolvik.png$' -e '^rolvik.desktop$' -e '^lib$' -e '^plugins$' -e '^qt.conf$')" ] ||
  fail "the self-test left files in the folder: $(ls -A "$stick")"
echo "portable: ok"
