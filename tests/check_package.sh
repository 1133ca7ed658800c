#!/usr/bin/env bash
# Builds the Debian package from the build folder $1 (cpack -G DEB) and unpacks it into a fresh
# root: every file in place, the packages it needs named, the desktop entry and the file type
# valid, and the installed converter working from there, its modules loaded from the installed
# tree only and never from the build. $2 holds the test scene files.
set -euo pipefail
build=$(cd "$1" && pwd)
data=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, got ${debs[*]}"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6opengl6 libcoin80c libassimp5 libzip4 fonts-ipafont-gothic fonts-dejavu-core \
              qt6-translations-l10n qt6-qpa-plugins; do
  [[ ",$depends," == *", $needed"[\ ,\(]* || ",$depends," == *",$needed"[\ ,\(]* ]] || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = plovera ] || fail "package name"

root=$work/root
dpkg -x "$deb" "$root"
for file in \
  usr/bin/plovera usr/bin/plovera-convert \
  usr/lib/plovera/plovera-convert-module.so usr/lib/plovera/plovera-convert-drawing.so \
  usr/share/applications/plovera.desktop usr/share/mime/packages/plovera.xml \
  usr/share/thumbnailers/plovera.thumbnailer \
  usr/share/icons/hicolor/scalable/apps/plovera.svg \
  usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/plovera.png \
  usr/share/man/man1/plovera.1.gz usr/share/man/man1/plovera-convert.1.gz usr/share/plovera/plovera-viewer.js; do
  [ -f "$root/$file" ] || fail "missing /$file"
done
[ -x "$root/usr/bin/plovera" ] && [ -x "$root/usr/bin/plovera-convert" ] || fail "programs not executable"
unexpected=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/lib/plovera/' -e '^./usr/share/' || true)
[ -z "$unexpected" ] || fail "files outside the program's folders: $unexpected"

desktop-file-validate "$root/usr/share/applications/plovera.desktop" || fail "desktop entry"
grep -q '^MimeType=application/x-plovera-scene;$' "$root/usr/share/applications/plovera.desktop" || fail "MimeType"
grep -q '^Categories=Graphics;3DGraphics;$' "$root/usr/share/applications/plovera.desktop" || fail "Categories"
grep -q '^Name\[ja\]=' "$root/usr/share/applications/plovera.desktop" || fail "Japanese name"
grep -q 'type="application/x-plovera-scene"' "$root/usr/share/mime/packages/plovera.xml" || fail "mime type"
grep -q '<glob pattern="\*.qln"/>' "$root/usr/share/mime/packages/plovera.xml" || fail "mime glob"
grep -q '^Exec=plovera-convert --thumbnail %s %i %o$' "$root/usr/share/thumbnailers/plovera.thumbnailer" || fail "thumbnailer"
gzip -dc "$root/usr/share/man/man1/plovera.1.gz" | grep -q '^\.TH PLOVERA 1' || fail "man page"

# The installed converter, run from the unpacked tree: the build's copies of its modules are out of
# reach, so that a module loaded from the build would show in the loader's list.
converter=$root/usr/bin/plovera-convert
"$converter" --version | grep -q '^Plovera Version ' || fail "--version"
for output in out.wrl out.stl out.3mf out.html; do
  LD_DEBUG=files DISPLAY= "$converter" "$data/startup.qln" "$work/$output" 2>"$work/$output.log" ||
    { cat "$work/$output.log"; fail "plovera-convert to $output"; }
  [ -s "$work/$output" ] || fail "nothing written to $output"
  loaded=$(grep -o 'file=[^ ]*plovera-convert-[a-z]*\.so' "$work/$output.log" | sort -u)
  [ -n "$loaded" ] || fail "no module loaded for $output"
  while read -r module; do
    where=$(realpath -m "${module#file=}")
    [[ $where == "$root/usr/lib/plovera/"* ]] || fail "$output: module loaded from $where"
  done <<<"$loaded"
done
grep -q 'plovera-convert-drawing' "$work/out.stl.log" || fail "the drawing module was not loaded for meshes"
# The page carries the installed viewer script.
grep -qF "$(head -c 200 "$root/usr/share/plovera/plovera-viewer.js")" "$work/out.html" || fail "the page lacks the viewer"
! grep -q 'plovera-convert-drawing' "$work/out.wrl.log" || fail "the drawing module was loaded for VRML"
echo "package ok: $(basename "$deb")"
