#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, then stops the server.
#   tools/with-xvfb.sh COMMAND [ARGS...]
set -u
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
trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT
"$@"
