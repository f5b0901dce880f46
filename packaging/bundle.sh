#!/usr/bin/env bash
# Makes an installed portable folder self-contained: the Qt plugins the program loads, and every
# shared library the program and those plugins need, are copied beside it and found relative to
# it (RUNPATH $ORIGIN, qt.conf), so the folder runs on a Debian 12 with no Qt installed. Only the
# C library's own files are left to the system, as every Linux program expects them there.
#   bundle.sh <portable folder> <Qt's plugin folder>
set -euo pipefail
folder=$1
qtplugins=$2
fail() { echo "bundle: $*" >&2; exit 1; }
command -v patchelf >/dev/null || fail "patchelf is missing (apt-get install patchelf)"
[ -x "$folder/rolvik" ] || fail "no program in $folder"
[ -d "$qtplugins/platforms" ] || fail "no Qt plugins in $qtplugins"

# What the program loads at run time: the displays (X11, Wayland where installed, offscreen),
# pictures (JPEG photos), icons, TLS for the sync, input methods, network state, themes.
rm -rf "$folder/lib" "$folder/plugins"
mkdir -p "$folder/lib" "$folder/plugins"
for kind in platforms imageformats iconengines tls platforminputcontexts xcbglintegrations \
  networkinformation platformthemes styles wayland-decoration-client \
  wayland-graphics-integration-client wayland-shell-integration; do
  [ -d "$qtplugins/$kind" ] || continue
  mkdir -p "$folder/plugins/$kind"
  for plugin in "$qtplugins/$kind"/*.so; do
    case "$kind/$(basename "$plugin")" in
      # Displays for devices without a desktop (frame buffer, VNC, EGL) are left out.
      platforms/libqeglfs.so | platforms/libqlinuxfb.so | platforms/libqminimalegl.so | \
        platforms/libqvkkhrdisplay.so | platforms/libqvnc.so) continue ;;
    esac
    cp -L "$plugin" "$folder/plugins/$kind/"
  done
done

# The C library's files, which must match the running kernel's loader.
system_library() {
  case "$1" in
    linux-vdso.so.* | ld-linux*.so.* | libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | \
      librt.so.* | libresolv.so.* | libutil.so.* | libanl.so.* | libnsl.so.*) return 0 ;;
  esac
  return 1
}
needed() {
  ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 } $2 == "=>" && $3 == "not" { print $1, "missing" }'
}
copy_needs() {
  local name path
  while read -r name path; do
    system_library "$name" && continue
    [ "$path" = missing ] && fail "$1 needs $name, which is not installed"
    [ -e "$folder/lib/$name" ] || cp -L "$path" "$folder/lib/$name"
  done < <(needed "$1")
}
copy_needs "$folder/rolvik"
for plugin in "$folder"/plugins/*/*.so; do copy_needs "$plugin"; done
# Qt opens OpenSSL itself when the sync first speaks TLS; ldd cannot see that.
for name in libssl.so.3 libcrypto.so.3; do
  path=$(ldconfig -p | awk -v n="$name" '$1 == n && /x86-64/ && !p { p = $NF } END { print p }')
  [ -n "$path" ] || fail "$name is not installed"
  [ -e "$folder/lib/$name" ] || cp -L "$path" "$folder/lib/$name"
done

# The folder's copy goes without its debugging symbols (a tenth of the size); the build keeps them.
strip --strip-unneeded "$folder/rolvik"
patchelf --set-rpath '$ORIGIN/lib' "$folder/rolvik"
for library in "$folder"/lib/*; do
  chmod u+w "$library"
  patchelf --set-rpath '$ORIGIN' "$library"
done
for plugin in "$folder"/plugins/*/*.so; do patchelf --set-rpath '$ORIGIN/../../lib' "$plugin"; done
# Qt reads qt.conf beside the program: the plugins are the folder's, not the system's.
printf '[Paths]\nPrefix = .\nPlugins = plugins\n' >"$folder/qt.conf"
