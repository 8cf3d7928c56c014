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
fail() { echo "under_window_manager: $*" >&2; exit 1; }
# The X server picks a display number nobody holds and names it; waits are
# long because a loaded machine starting the sanitizer build is slow, and
# each ends as soon as the server or window manager is up.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$config/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$config/display" ] && break; sleep 0.1; done
[ -s "$config/display" ] || fail "no X display"
display=":$(cat "$config/display")"
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
# The window manager is up once it names itself on the root window; a test
# run without it would only report stacking the window manager never did.
up=
for _ in $(seq 300); do
  xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { up=1; break; }
  sleep 0.1
done
[ -n "$up" ] || fail "openbox did not start on $display"
# In the sanitizer build: the desktop bus library's own buffer is not a leak
# of the program's.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/window_manager_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$config "$@"
