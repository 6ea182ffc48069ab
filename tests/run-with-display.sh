#!/bin/sh
# Runs a command on a virtual X display of its own. JUCE reads and writes
# window-manager properties whose atoms a bare server without a window manager
# has not made yet (an X error then ends the program), so they are made first;
# -noreset keeps them when xprop disconnects. SAFFREL_XVFB_OPTIONS adds
# options of the server's own (e.g. "-extension MIT-SHM").
if [ -z "$SAFFREL_ON_DISPLAY" ]; then
  SAFFREL_ON_DISPLAY=1 exec xvfb-run -a -s "-noreset -screen 0 1024x768x24 $SAFFREL_XVFB_OPTIONS" "$0" "$@"
fi
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO \
            _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_ALLOWED_ACTIONS; do
  xprop -root -f "$atom" 32a -set "$atom" "$atom" || exit 1
done
exec "$@"
