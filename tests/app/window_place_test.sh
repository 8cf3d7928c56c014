#!/usr/bin/env bash
# The main window's place across restarts, as a user meets it: the program
# on a private X display under a window manager that frames it (openbox),
# closed with Alt+F4 and started again. Left unmoved it comes back where it
# was every time (the settings file's corner and the window on the screen);
# moved, it comes back where it was moved to.
#   window_place_test.sh PROGRAM
# Skipped (exit 77) where Xvfb, openbox, xdotool, xwininfo or xprop is missing.
set -uo pipefail
program=$1
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "window_place_test: $tool missing, skipped"; exit 77; }
done

work=$(mktemp -d)
xvfb=""
wm=""
app=""
cleanup() {
  for pid in $app $wm $xvfb; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window_place_test: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "no X display"
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
wm=$!
# Up once it names itself on the root window (slow on a loaded machine).
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "openbox did not start"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
settings="$XDG_CONFIG_HOME/Quillography/Quillography.ini"
unset QT_QPA_PLATFORM

# The main window (its caption carries the program's name and version).
main_window() {
  xdotool search --all --onlyvisible --pid "$app" --name ' - Quillography ' 2>/dev/null | head -1
}
# The client area's corner on the screen, "x,y".
client_corner() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x "," y}'
}
# Lines 4 to 7 of the settings file: left, top, width, height.
stored_rect() { sed -n '4,7p' "$settings" | tr -d '\r' | paste -sd ' '; }

# Starts the program, waits for its window to be framed and placed, runs
# the optional step, closes the window with Alt+F4 and waits for the end.
# Sets corner to where the client area was just before the close.
run() {
  QT_QPA_PLATFORM=xcb "$program" >"$work/out.txt" 2>&1 &
  app=$!
  local w=""
  for _ in $(seq 150); do
    w=$(main_window)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "the main window did not show"
  sleep 2
  if [ $# -gt 0 ]; then "$@" "$w"; sleep 1; fi
  corner=$(client_corner "$w")
  xdotool windowactivate --sync "$w" >/dev/null 2>&1
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end on Alt+F4"
  wait "$app"
  app=""
  [ -f "$settings" ] || fail "no settings file written"
}

run
first_rect=$(stored_rect)
first_corner=$corner
echo "start 1: stored $first_rect, client area at $first_corner"
for n in 2 3 4; do
  run
  echo "start $n: stored $(stored_rect), client area at $corner"
  [ "$(stored_rect)" = "$first_rect" ] || fail "start $n stored $(stored_rect), not $first_rect"
  [ "$corner" = "$first_corner" ] || fail "start $n showed the window at $corner, not $first_corner"
done

# Moved by the user: the next start shows it at the new place.
move_by_user() { xdotool windowmove "$1" 60 40; }
run move_by_user
moved_rect=$(stored_rect)
moved_corner=$corner
echo "moved: stored $moved_rect, client area at $moved_corner"
[ "$moved_corner" != "$first_corner" ] || fail "the window did not move"
run
echo "start after the move: stored $(stored_rect), client area at $corner"
[ "$(stored_rect)" = "$moved_rect" ] || fail "after the move stored $(stored_rect), not $moved_rect"
[ "$corner" = "$moved_corner" ] || fail "after the move the window came back at $corner, not $moved_corner"
echo "window_place_test: the window comes back where it was"
