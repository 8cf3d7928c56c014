#!/usr/bin/env bash
# Runs a Qt test program on a virtual display of its own under an ordinary
# window manager (openbox, no compositor), where stacking and focus are the
# window manager's and not the offscreen platform's.
#   under_window_manager.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when Xvfb, openbox or xprop is missing.
set -uo pipefail
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "under_window_manager: $tool missing, skipped"; exit 77; }
done
config=$(mktemp -d)
xvfb= wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$config"
}
trap cleanup EXIT
# A display number nobody holds (the lock file names it).
for _ in $(seq 50); do
  n=$((300 + RANDOM % 3000))
  [ -e "/tmp/.X$n-lock" ] || break
done
display=:$n
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do xprop -display "$display" -root >/dev/null 2>&1 && break; sleep 0.05; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
# The window manager is up once it names itself on the root window.
for _ in $(seq 100); do
  xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
# In the sanitizer build: the desktop bus library's own buffer is not a leak
# of the program's.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/window_manager_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$config "$@"
