#!/bin/bash
# A new user's first session with the real program, on a virtual display with
# a window manager, driven by keyboard and mouse through xdotool:
#   first start (language, splash, new catalog), add a media from a folder
#   holding a ZIP, explore into the ZIP, search, sort, export, switch to
#   German, quit, start again.
# It checks what a script can see (window titles, files written, exit status)
# and saves a screenshot of every step into the screenshot folder.
#
# usage: journey.sh <folder of dorv, plugins/ and Languages/> <screenshot folder>
set -u

BIN=$(cd "$1" && pwd)
SHOTS=$2
mkdir -p "$SHOTS"
SHOTS=$(cd "$SHOTS" && pwd)
rm -f "$SHOTS"/*.png

for tool in Xvfb xdotool openbox import xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "journey: $tool is not installed"; exit 1; }
done

WORK=$(mktemp -d /tmp/dorv-journey.XXXXXX)
XPID=
WMPID=
APPPID=
cleanup() {
  [ -n "$APPPID" ] && kill "$APPPID" 2>/dev/null
  [ -n "$WMPID" ] && kill "$WMPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  wait 2>/dev/null
  [ -n "${JOURNEY_KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

step=0
fail() {  # also from a command substitution: counted in a file
  echo "journey: FAIL: $*" >&2
  echo "$*" >>"$WORK/failures"
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo "journey:   window on screen: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
  done
}
shot() {  # shot <name>: the whole screen
  step=$((step + 1))
  sleep 0.4
  import -window root "$SHOTS/$(printf %02d "$step")_$1.png" 2>/dev/null ||
    fail "no screenshot $1"
}
# waitwin <title pattern> [seconds]: the id of a visible window whose title
# matches, or empty.
waitwin() {
  local i id
  for ((i = 0; i < ${2:-15} * 10; i++)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
expectwin() {  # expectwin <title pattern>: fails the journey when it never comes
  local id
  id=$(waitwin "$1" "${2:-15}") || { fail "no window \"$1\""; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.3
  echo "$id"
}
gonewin() {  # gonewin <title pattern>: true once no such window is visible
  local i
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
click() {  # click <window> <x> <y>: a left click at a point of the window
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
typed() { xdotool type --delay 20 "$1"; sleep 0.2; }

# ---- the display -----------------------------------------------------------
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    DISPLAYNUM=$n
    break
  fi
done
[ -n "${DISPLAYNUM:-}" ] || { echo "journey: no free display number"; exit 1; }
Xvfb ":$DISPLAYNUM" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
export DISPLAY=":$DISPLAYNUM"
for ((i = 0; i < 50; i++)); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "journey: Xvfb did not start"; exit 1; }
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
WMPID=$!
sleep 0.5

# ---- a portable copy of the program and a folder to catalogue --------------
APP="$WORK/app"
mkdir -p "$APP"
cp "$BIN/dorv" "$APP/"
cp -r "$BIN/plugins" "$BIN/Languages" "$APP/"
MEDIA="$WORK/Holiday"
mkdir -p "$MEDIA/Photos" "$WORK/zipped/Letters"
for f in beach sunset harbour; do head -c 30000 /dev/urandom >"$MEDIA/Photos/$f.jpg"; done
echo "Packing list" >"$MEDIA/notes.txt"
echo "Dear Ann" >"$WORK/zipped/Letters/ann.txt"
echo "Dear Bob" >"$WORK/zipped/Letters/bob.txt"
(cd "$WORK/zipped" && zip -qr "$MEDIA/letters.zip" Letters)

export QT_QPA_PLATFORM=xcb
start() {
  "$APP/dorv" >"$WORK/dorv.log" 2>&1 &
  APPPID=$!
}
stop() {  # closes the main window as the window manager does; checks the exit
  local id=$1 i
  xdotool windowactivate --sync "$id" 2>/dev/null
  keys alt+F4
  for ((i = 0; i < 100; i++)); do
    kill -0 "$APPPID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$APPPID" 2>/dev/null; then
    fail "the program still runs 10 s after its window was closed"
    kill "$APPPID"
  fi
  wait "$APPPID"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "the program exited with $rc"
  APPPID=
}

# ---- first start -------------------------------------------------------------
start
id=$(expectwin "^Select Language") && {
  shot first_start_language
  keys Return
}
# The splash closes on a key.
if waitwin "^Dorv$" 10 >/dev/null; then
  shot splash
  keys Escape
else
  fail "no splash"
fi
id=$(expectwin "^New Catalog" 30) && {
  shot new_catalog
  typed "Home"
  keys Return
}
main=$(expectwin "^Dorv ") || { echo "journey: no main window"; exit 1; }
[ -f "$APP/Catalogs/Home.dat" ] || fail "the new catalog Home.dat was not written"
shot main_window_new_catalog

# ---- add a media from the folder ------------------------------------------------
keys F4
if add=$(expectwin "^Add Media"); then
  click "$add" 482 41   # the media name
  keys ctrl+a
  typed "Holiday"
  click "$add" 487 451  # the other folder box
  typed "$MEDIA"
  keys Tab
  shot add_media
  click "$add" 410 496  # Add
  # "Media Holiday was successfully catalogued ... Continue Adding?"
  if done=$(expectwin "^Dorv$" 30); then
    shot media_added
    keys Escape  # No: the dialog closes
  fi
  gonewin "^Add Media" || { fail "the add dialog stayed open"; keys Escape; }
fi
[ -s "$APP/Catalogs/Home.cat" ] || fail "nothing was catalogued"
xdotool windowactivate --sync "$main" 2>/dev/null
shot main_window_media

# ---- explore into the ZIP ----------------------------------------------------
keys F12
if explorer=$(expectwin "^Media Explorer"); then
  shot explorer
  typed "letters"
  keys Return
  waitwin "letters.zip" 5 >/dev/null || fail "the explorer did not open the ZIP"
  typed "Letters"
  keys Return
  waitwin "letters.zip.Letters" 5 >/dev/null || fail "the explorer did not open the ZIP's folder"
  shot explorer_in_zip
  keys Escape
  gonewin "^Media Explorer" || fail "Escape did not close the explorer"
fi

# ---- search, sort, export ---------------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null
keys space
typed "txt"
keys Return
if search=$(expectwin "^Search Matches" 20); then
  sleep 1
  shot search
  keys ctrl+e
  if save=$(expectwin "Export" 10); then
    shot export_dialog
    keys ctrl+a
    typed "$WORK/hits"
    keys Return
    sleep 1
  fi
  [ -s "$WORK/hits.csv" ] || fail "Export did not write hits.csv"
  grep -q "ann.txt" "$WORK/hits.csv" 2>/dev/null || fail "hits.csv lacks ann.txt"
  keys Escape
  gonewin "^Search Matches" || fail "Escape did not close the search window"
fi

# ---- German ---------------------------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null
keys alt+t
keys Return
if lang=$(expectwin "^Select Language"); then
  keys Down
  shot language_dialog
  keys Return
fi
sleep 0.5
waitwin "^Dorv " >/dev/null
shot main_window_german
stop "$main"
grep -q "LanguageID=1031" "$APP/Dorv.Ini" || fail "German was not kept in Dorv.Ini"

# ---- started again --------------------------------------------------------------
start
waitwin "^Dorv$" 10 >/dev/null && keys Escape  # the splash
main=$(expectwin "^Dorv ") && {
  xdotool search --onlyvisible --name "^Select Language" >/dev/null 2>&1 &&
    fail "the language was asked again"
  shot restart_german
  keys F3
  if search=$(expectwin "^Suchergebnisse"); then
    shot search_german
    keys Escape
  fi
  stop "$main"
}

echo "journey: $step screenshots in $SHOTS"
failures=$(cat "$WORK/failures" 2>/dev/null | wc -l)
if [ "$failures" -gt 0 ]; then
  echo "journey: $failures failure(s)"
  cat "$WORK/dorv.log"
  exit 1
fi
echo "journey: passed"
