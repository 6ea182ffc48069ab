#!/bin/sh
# Runs a command with HOME set to a fresh, empty folder of its own, so that
# nothing the user has installed or set up in theirs (plug-ins in ~/.vst3 and
# ~/.lv2, the settings of the Standalone program and of the tools) changes what
# the command finds. Plug-in search paths from the environment are dropped too.
# usage: run-in-own-home.sh HOME_DIR COMMAND [ARG...]
home="$1"
shift
rm -rf "$home" && mkdir -p "$home" || exit 1
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME LV2_PATH VST3_PATH
HOME="$home"
export HOME
exec "$@"
