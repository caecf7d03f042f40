#!/bin/sh
# package_test.sh BUILD_DIR WORK_DIR SOURCE_CONTENT
# Builds the .deb with cpack, checks what it holds and what it depends on, validates the
# desktop entry and the AppStream file, unpacks it into a scratch root (dpkg -x, as onto a
# machine with nothing of ours), moves that root once more (an unpacked package plays from any
# folder), and starts the game headless from it: it must play the packaged content, not the
# source tree's.
set -eu
build=$1 work=$2 source_content=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "package_test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/quillmoor-parking_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no quillmoor-parking_*.deb in $work/out"

dpkg-deb -c "$deb" >"$work/contents.txt"
for f in ./usr/bin/quillmoor-parking \
         ./usr/share/applications/com.quillmoor.parking.desktop \
         ./usr/share/icons/hicolor/256x256/apps/com.quillmoor.parking.png \
         ./usr/share/metainfo/com.quillmoor.parking.metainfo.xml \
         ./usr/share/quillmoor-parking/content/scenes/Garage.json \
         ./usr/share/quillmoor-parking/content/config/app.json; do
  grep -q " $f\$" "$work/contents.txt" || fail "the package lacks $f"
done
# Nothing of the build or the tests rides along.
if grep -E '/(test_|quillmoor-bench)' "$work/contents.txt"; then fail "test or benchmark binaries in the package"; fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenal libsqlite3 libepoxy fonts-dejavu-core; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg -x "$deb" "$work/root"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/root/usr/share/applications/com.quillmoor.parking.desktop" \
    || fail "desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.quillmoor.parking.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream file does not validate"; }
fi

mv "$work/root" "$work/elsewhere"
game="$work/elsewhere/usr/bin/quillmoor-parking"
"$game" --headless --data-dir "$work/data" --ads fill=0 --seconds 6 --log-level info >"$work/run.log" 2>&1 \
  || { tail -n 20 "$work/run.log" >&2; fail "the unpacked game did not run"; }
grep -q "content: $work/elsewhere/usr/share/quillmoor-parking/content\$" "$work/run.log" \
  || { grep "content:" "$work/run.log" >&2; fail "the unpacked game did not play its own content"; }
grep -q "content: $source_content" "$work/run.log" && fail "the unpacked game played the source tree's content"
grep -q "Garage" "$work/run.log" || { tail -n 20 "$work/run.log" >&2; fail "the game never reached the garage"; }
echo "package_test: $(basename "$deb") unpacks and plays"
