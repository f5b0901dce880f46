#!/usr/bin/env bash
# The run command's install folder, the portable layout `cmake --install` lays out, and the .deb.
#   install_test.sh <source folder> <build folder>
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The default folder lies outside the build folder (a clean rebuild deletes only that) and is
# ignored by git.
case "$src/Rolvik/" in "$build"/*) fail "the default install folder is inside $build" ;; esac
git -C "$src" check-ignore -q Rolvik/ || fail "Rolvik/ is not ignored by git"

# Installed by the run command, given a contact book, then installed again as after a rebuild.
ROLVIK_SKIP_BUILD=1 ROLVIK_NO_START=1 ROLVIK_BUILD_DIR="$build" "$src/scripts/run" "$tmp/My Contacts" >/dev/null
folder="$tmp/My Contacts"
[ -x "$folder/rolvik" ] || fail "no program in $folder"
[ -s "$folder/rolvik.png" ] || fail "no icon in $folder"
mkdir -p "$folder/MyID" "$folder/Photos/Friends"
printf '[Ann]\r\nName=Ann\r\n' >"$folder/MyID/Friends.dat"
printf 'jpeg' >"$folder/Photos/Friends/Ann.jpg"
echo stale >"$folder/rolvik"
ROLVIK_SKIP_BUILD=1 ROLVIK_NO_START=1 ROLVIK_BUILD_DIR="$build" "$src/scripts/run" "$folder" >/dev/null
[ "$(head -c 4 "$folder/rolvik")" = "$(printf '\177ELF')" ] || fail "the program was not replaced"
[ "$(cat "$folder/MyID/Friends.dat")" = "$(printf '[Ann]\r\nName=Ann\r\n')" ] || fail "the group file changed"
[ "$(cat "$folder/Photos/Friends/Ann.jpg")" = jpeg ] || fail "the photo changed"

# The portable desktop entry is valid and points into its folder (quoted: the name has a blank).
desktop-file-validate "$folder/rolvik.desktop" || fail "invalid desktop entry"
grep -qxF "Exec=\"$folder/rolvik\"" "$folder/rolvik.desktop" || fail "Exec does not name the program"
grep -qxF "Icon=$folder/rolvik.png" "$folder/rolvik.desktop" || fail "Icon does not name the icon"

# A plain install lays out the portable folder only: the program finds its libraries and Qt's
# plugins in it, none of the system's Qt (tests/scripts/portable_test.sh runs it without them).
cmake --install "$build" --prefix "$tmp/plain" >/dev/null
[ "$(cd "$tmp/plain" && ls | tr '\n' ' ')" = "lib plugins qt.conf rolvik rolvik.desktop rolvik.png " ] ||
  fail "plain install: $(ls "$tmp/plain")"
[ "$(patchelf --print-rpath "$tmp/plain/rolvik")" = '$ORIGIN/lib' ] || fail "the program's RUNPATH"
for lib in libQt6Core.so.6 libQt6Widgets.so.6 libjpeg.so.62 libssl.so.3; do
  [ -s "$tmp/plain/lib/$lib" ] || fail "$lib is not in the folder"
done
[ -s "$tmp/plain/plugins/imageformats/libqjpeg.so" ] && [ -s "$tmp/plain/plugins/platforms/libqxcb.so" ] ||
  fail "Qt's plugins are not in the folder"
qt=$(ldd "$tmp/plain/rolvik" | awk '/libQt6Core/ { print $3 }')
[ "$qt" = "$tmp/plain/lib/libQt6Core.so.6" ] || fail "the program loads the system's Qt: $qt"
out=$(cd / && QT_QPA_PLATFORM=offscreen "$tmp/plain/rolvik" --self-test 2>&1) || fail "self-test: $out"
grep -qx 'self-test: ok' <<<"$out" || fail "self-test: $out"

# The .deb: the program, the desktop entry and the icon in the system's folders.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >/dev/null
deb=$(ls "$tmp"/pkg/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/rolvik ./usr/share/applications/rolvik.desktop \
  ./usr/share/icons/hicolor/256x256/apps/rolvik.png; do
  grep -qxF "$f" <<<"$contents" || fail "$f missing from the package"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no Qt dependency"
dpkg-deb -x "$deb" "$tmp/deb"
desktop-file-validate "$tmp/deb/usr/share/applications/rolvik.desktop" || fail "invalid packaged entry"
echo "install folder, portable layout and package: ok"
