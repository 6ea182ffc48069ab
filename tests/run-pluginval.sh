#!/bin/sh
# Validates a built bundle with pluginval at strictness 10, on a virtual display
# so that its editor tests open the window. pluginval is a tool beside the
# project, looked for in ../shared/tools beside the source folder; without it
# the test is skipped (exit 77).
# usage: run-pluginval.sh SOURCE_DIR BUNDLE OUTPUT_DIR
pluginval="$1/../shared/tools/pluginval/pluginval"
if [ ! -x "$pluginval" ]; then
  echo "pluginval not found at $pluginval: skipped"
  exit 77
fi
rm -rf "$3"
exec "$1/tests/run-with-display.sh" "$pluginval" --strictness-level 10 --validate "$2" --output-dir "$3"
