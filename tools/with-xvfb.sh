#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, then stops the server.
#   tools/with-xvfb.sh [--wm] COMMAND [ARGS...]
# --wm also runs a window manager (openbox) on it, as a user's desktop has.
# The end-to-end tests that need one start it themselves (tests/e2e/
# WindowManager.h); the others run on the bare server.
set -u
wm=0
if [ "${1:-}" = "--wm" ]; then wm=1; shift; fi
xpid=
for n in $(seq 150 199); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 50); do
    DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break
    kill -0 $xpid 2>/dev/null || break
    sleep 0.1
  done
  if DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then export DISPLAY=:$n; break; fi
  kill $xpid 2>/dev/null; xpid=
done
[ -n "$xpid" ] || { echo "with-xvfb: could not start Xvfb" >&2; exit 1; }
wmpid=
if [ $wm -eq 1 ]; then
  command -v openbox >/dev/null || { echo "with-xvfb: --wm needs openbox" >&2; kill $xpid; exit 1; }
  openbox --sm-disable >/dev/null 2>&1 &
  wmpid=$!
  # Running once it owns the screen's manager selection.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
  done
fi
trap '[ -n "$wmpid" ] && kill $wmpid 2>/dev/null; kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT
"$@"
