#!/usr/bin/env bash
# End-to-end check of the real program on an X display (Xvfb):
#   1. started bare: the window is titled "Quorvi" and shows the peach intro
#      panel with its green title text;
#   2. started with a file: the title is "Quorvi - [name.swf]" and the panel is gone.
# Usage: run_e2e.sh QUORVI_EXE DEMO_MOVIE
# DEMO_MOVIE may be missing; the file case then uses a stand-in file, since
# the caption depends on the file's name only.
set -euo pipefail

exe=${1:?usage: run_e2e.sh QUORVI_EXE DEMO_MOVIE}
demo=${2:-}

fail() { echo "e2e: FAIL: $*" >&2; exit 1; }

for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || fail "missing tool '$tool' (run the project's install script)"
done
[ -x "$exe" ] || fail "program not found or not executable: $exe"

# Re-run this script inside a fresh X server.
if [ -z "${QUORVI_E2E_DISPLAY_READY:-}" ]; then
  # A random starting display number keeps clear of other X servers started at the same moment;
  # -noreset keeps the server from resetting (and refusing clients) when the first program exits.
  exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x1024x24 -noreset" env QUORVI_E2E_DISPLAY_READY=1 "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb
# The server can take a moment to accept clients after xvfb-run hands over.
for _ in $(seq 1 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the X server on $DISPLAY does not answer"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvi-e2e.XXXXXX")
keep=${QUORVI_E2E_KEEP:-}  # set to keep the screenshots
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$keep" ]; then echo "e2e: screenshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

PEACH="rgb(255,224,192)"
GREEN="rgb(0,128,0)"

# Pixels of `colour` (within a small fuzz) in `image`, optionally cropped to `geometry`.
count_colour() {
  local image=$1 colour=$2 geometry=${3:-}
  local crop=()
  [ -n "$geometry" ] && crop=(-crop "$geometry" +repage)
  convert "$image" "${crop[@]}" -alpha off -fuzz 6% -fill black +opaque "$colour" \
    -fill white -opaque "$colour" -format "%[fx:round(mean*w*h)]" info:
}

# Starts the program with the given arguments and waits for its visible window
# whose title is exactly `title`; sets app_pid and wid.
start_and_find() {
  local title=$1; shift
  "$exe" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  wid=""
  for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the program exited early"; }
    for candidate in $(xdotool search --onlyvisible --name "Quorvi" 2>/dev/null || true); do
      if [ "$(xdotool getwindowname "$candidate" 2>/dev/null)" = "$title" ]; then wid=$candidate; break; fi
    done
    [ -n "$wid" ] && break
    sleep 0.1
  done
  if [ -z "$wid" ]; then
    local seen
    seen=$(for w in $(xdotool search --onlyvisible --name "Quorvi" 2>/dev/null || true); do
             printf '"%s" ' "$(xdotool getwindowname "$w")"; done)
    fail "no visible window titled \"$title\" (windows named Quorvi: ${seen:-none})"
  fi
}

# The window's rectangle on the root window as WxH+X+Y.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# ---- 1. bare start: the intro panel
start_and_find "Quorvi"
geometry=$(window_geometry)
area=$(( ${geometry%%x*} * $(echo "$geometry" | sed 's/^[0-9]*x\([0-9]*\).*/\1/') ))
peach=0; green=0
for _ in $(seq 1 50); do  # until painted
  import -window root "$work/bare.png"
  peach=$(count_colour "$work/bare.png" "$PEACH" "$geometry")
  green=$(count_colour "$work/bare.png" "$GREEN" "$geometry")
  [ "$peach" -gt $((area / 2)) ] && [ "$green" -gt 100 ] && break
  sleep 0.1
done
echo "e2e: bare start: window $geometry, $peach peach pixels, $green green title pixels"
[ "$peach" -gt $((area / 2)) ] || fail "the peach intro panel does not fill the window ($peach of $area pixels)"
[ "$green" -gt 100 ] || fail "no green title text on the intro panel ($green pixels)"
stop_app

# ---- 2. a file on the command line: the movie replaces the panel
movie="$work/name.swf"
if [ -n "$demo" ] && [ -f "$demo" ]; then
  cp "$demo" "$movie"
else
  printf 'not a movie, only a name\n' >"$movie"
fi
start_and_find "Quorvi - [name.swf]" "$movie"
geometry=$(window_geometry)
sleep 0.5  # let the first frames draw
import -window root "$work/file.png"
peach=$(count_colour "$work/file.png" "$PEACH" "$geometry")
green=$(count_colour "$work/file.png" "$GREEN" "$geometry")
echo "e2e: with a file: window $geometry, $peach peach pixels, $green green pixels"
# Only the strip below the player site keeps the window's own colour.
[ "$peach" -lt $((area / 5)) ] || fail "the peach intro panel is still shown ($peach of $area pixels)"
stop_app

echo "e2e: PASS"
