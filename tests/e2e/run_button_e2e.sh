#!/usr/bin/env bash
# End-to-end check of a button in the real program on an X display (Xvfb):
# the program opens a movie with one button (red when up, green under the
# pointer); the pointer is moved onto it and clicks with XTEST (plain xdotool
# mousemove/click), and the screen must show the hover colour, then the
# yellow square the button's release action brings up.
# Usage: run_button_e2e.sh QUORVI_EXE MAKE_BUTTON_MOVIE_EXE
set -euo pipefail

exe=${1:?usage: run_button_e2e.sh QUORVI_EXE MAKE_BUTTON_MOVIE_EXE}
maker=${2:?usage: run_button_e2e.sh QUORVI_EXE MAKE_BUTTON_MOVIE_EXE}

fail() { echo "e2e-button: FAIL: $*" >&2; exit 1; }

for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || fail "missing tool '$tool' (run the project's install script)"
done

if [ -z "${QUORVI_E2E_DISPLAY_READY:-}" ]; then
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1024x768x24 -noreset" \
    env QUORVI_E2E_DISPLAY_READY=1 "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
for _ in $(seq 1 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvi-e2e-button.XXXXXX")
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "${QUORVI_E2E_KEEP:-}" ]; then echo "e2e-button: screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

RED="rgb(255,0,0)"
GREEN="rgb(0,255,0)"
YELLOW="rgb(255,255,0)"

# Pixels of `colour` (within a small fuzz) in `image`.
count_colour() {
  convert "$1" -alpha off -fuzz 6% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:round(mean*w*h)]" info:
}
# The bounding box of `colour` in `image` as "W H X Y".
box_of() {
  convert "$1" -alpha off -fuzz 6% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%@" info: | sed 's/[x+]/ /g'
}
# Takes screenshots until `colour` covers more than `min` pixels; fails after about 5 s.
wait_for_colour() {
  local name=$1 colour=$2 min=$3 n=0
  for _ in $(seq 1 50); do
    import -window root "$work/$name.png"
    n=$(count_colour "$work/$name.png" "$colour")
    [ "$n" -gt "$min" ] && { echo "e2e-button: $name: $n pixels of $colour"; return 0; }
    sleep 0.1
  done
  fail "$name: only $n pixels of $colour on the screen"
}

"$maker" "$work/buttons.swf" || fail "could not write the button movie"
"$exe" "$work/buttons.swf" >"$work/app.log" 2>&1 &
app_pid=$!

wid=""
for _ in $(seq 1 100); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program exited early"; }
  wid=$(xdotool search --onlyvisible --name "buttons.swf" 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no visible window for the movie"
xdotool windowfocus "$wid" 2>/dev/null || true

# The button, drawn red, wherever the window put the stage.
wait_for_colour "up" "$RED" 100
read -r w h x y < <(box_of "$work/up.png" "$RED"; echo) || fail "no box around the button"
cx=$((x + w / 2)); cy=$((y + h / 2))
echo "e2e-button: button at ${w}x${h}+${x}+${y}, pointing at ($cx, $cy)"

xdotool mousemove "$cx" "$cy"
wait_for_colour "over" "$GREEN" $((w * h / 2))
[ "$(count_colour "$work/over.png" "$YELLOW")" -lt 50 ] || fail "the release action ran before the click"
xdotool click 1
wait_for_colour "clicked" "$YELLOW" $((w * h / 2))

kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "e2e-button: PASS"
