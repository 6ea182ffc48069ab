#!/bin/sh
# Makes a home folder into which the VST3 and LV2 bundles are installed as
# scripts/run installs them, but as stale copies whose libraries are not
# libraries at all: a check that loads one of them instead of the build's own
# bundle fails to load the plug-in.
# usage: install-stale-copies.sh HOME_DIR VST3_BUNDLE LV2_BUNDLE
home="$1"
rm -rf "$home" && mkdir -p "$home/.vst3" "$home/.lv2" || exit 1
cp -R "$2" "$home/.vst3/" && cp -R "$3" "$home/.lv2/" || exit 1
find "$home/.vst3" "$home/.lv2" -name '*.so' | while IFS= read -r library; do
  echo "a stale copy, not a library" > "$library" || exit 1
done
