#!/bin/sh
# Validates a built bundle with pluginval, on a virtual display so that its
# editor tests open the window. pluginval is a tool beside the project; without
# it the test is skipped (exit 77).
# usage: run-pluginval.sh PLUGINVAL STRICTNESS BUNDLE OUTPUT_DIR
if [ ! -x "$1" ]; then
  echo "pluginval not found at $1: skipped"
  exit 77
fi
rm -rf "$4"
exec "$(dirname "$0")/run-with-display.sh" "$1" --strictness-level "$2" --validate "$3" --output-dir "$4"
