#!/bin/bash
# A new user's first session with the real program, on a virtual display with
# a window manager, driven by keyboard and mouse through xdotool:
#   first start (language, splash, new catalog), add a media from a folder
#   holding a ZIP, explore into the ZIP, search, sort, export, switch to
#   the next language, quit, start again; and the newer windows: duplicates,
#   updating the media after its folder changed, the explorer's size map and
#   the search window's Advanced page.
# It checks what a script can see (window titles, files written, the order of
# the exported rows after a click on a column header, exit status and how
# long the program lives after its window closed) and saves a screenshot of
# every step into the screenshot folder.
#
# usage: journey.sh <folder of dorv, plugins/ and Languages/> <screenshot folder> [en|de|pt] [all|new]
# The language is the one chosen at the first start (default en); the switch
# later goes to the next one (en -> de -> pt -> en). "new" visits only the
# newer windows after adding the media (what a run in a second language needs
# to show, at half the time). JOURNEY_SCREEN sets the size of the virtual
# screen (default 1600x1000; 1024x768 for a small one).
set -u
# xdotool matches window titles through the locale's character set: without a
# UTF-8 one "^Novo Catálogo" never matches. C.UTF-8 is there on every system,
# even one where no locale was ever set or generated.
export LC_ALL=C.UTF-8
LANGUAGE=${3:-en}
PART=${4:-all}
# U_MEDIA: the Media menu's key for Update Media...; U_RUN: the update
# dialog's key for Update; T_DUP, T_UPDATE, T_RESULT: window titles.
case $LANGUAGE in
  en) DOWN=0 ID=1033 TOOLS=alt+t T_LANG="^Select Language" T_NEW="^New Catalog" T_ADD="^Add Media"
      T_EXPLORER="^Media Explorer" T_SEARCH="^Search Matches" T_EXPORT="Export"
      T_DUP="^Duplicates" T_UPDATE="^Update Media" T_RESULT="^Media Updated" U_MEDIA=u U_RUN=alt+u
      NEXT_KEYS="Down" NEXT_ID=1031 NEXT_SEARCH="^Suchergebnisse" T_OPENFAIL="^Cannot Open" ;;
  de) DOWN=1 ID=1031 TOOLS=alt+e T_LANG="^Sprache wählen" T_NEW="^Neuer Katalog" T_ADD="^Medium zur Datenbank"
      T_EXPLORER="^Medien-Explorer" T_SEARCH="^Suchergebnisse" T_EXPORT="Exportieren"
      T_DUP="^Duplikate" T_UPDATE="^Medium aktualisieren" T_RESULT="^Medium aktualisiert" U_MEDIA=k U_RUN=alt+a
      NEXT_KEYS="Down" NEXT_ID=1046 NEXT_SEARCH="^Resultados da Pesquisa" T_OPENFAIL="^Öffnen nicht möglich" ;;
  pt) DOWN=2 ID=1046 TOOLS=alt+f T_LANG="^Selecionar Idioma" T_NEW="^Novo Catálogo" T_ADD="^Adicionar Mídia"
      T_EXPLORER="^Explorador de Mídia" T_SEARCH="^Resultados da Pesquisa" T_EXPORT="Exportar"
      T_DUP="^Duplicados" T_UPDATE="^Atualizar Mídia" T_RESULT="^Mídia Atualizada" U_MEDIA=u U_RUN=alt+a
      NEXT_KEYS="Up Up" NEXT_ID=1033 NEXT_SEARCH="^Search Matches" T_OPENFAIL="^Não é possível abrir" ;;
  *) echo "journey: unknown language $LANGUAGE"; exit 1 ;;
esac
case $PART in all | new) ;; *) echo "journey: unknown part $PART"; exit 1 ;; esac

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
finish() {  # reports and ends the journey
  echo "journey: $step screenshots in $SHOTS"
  local failures
  failures=$(cat "$WORK/failures" 2>/dev/null | wc -l)
  if [ "$failures" -gt 0 ]; then
    echo "journey: $failures failure(s)"
    cat "$WORK/dorv.log"
    exit 1
  fi
  echo "journey: passed"
  exit 0
}
shot() {  # shot <name> [window]: the whole screen, and the window alone
  step=$((step + 1))
  sleep 0.3
  [ -n "${JOURNEY_TRACE:-}" ] && echo "journey: $SECONDS s: $1"
  # Quick compression: the journey is timed in CI.
  import -window root -quality 10 "$SHOTS/$(printf %02d "$step")_$1.png" 2>/dev/null ||
    fail "no screenshot $1"
  [ -z "${2:-}" ] || import -window "$2" -quality 10 "$SHOTS/window_$1.png" 2>/dev/null ||
    fail "no screenshot of the window $1"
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
# Every later step acts on that window, so the journey ends there and then
# (also from a command substitution: the signal reaches the journey itself).
trap 'echo "journey: stopped at the first missing window"; finish' USR1
expectwin() {  # expectwin <title pattern>: ends the journey when it never comes
  local id
  id=$(waitwin "$1" "${2:-15}") || { fail "no window \"$1\""; kill -USR1 $$; exit 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.15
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
  sleep 0.2
}
keys() { xdotool key --delay 40 "$@"; sleep 0.1; }
typed() { xdotool type --delay 8 "$1"; sleep 0.15; }

# ---- the display -----------------------------------------------------------
# Xvfb takes the first display number free for it and writes it to fd 3, so
# journeys started together, and one in a chroot or container beside another
# X server (whose abstract socket a lock file check in our /tmp cannot see),
# each get a display of their own.
Xvfb -displayfd 3 -screen 0 "${JOURNEY_SCREEN:-1600x1000}x24" -nolisten tcp \
  3>"$WORK/display" >/dev/null 2>&1 &
XPID=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XPID" 2>/dev/null || break
  sleep 0.1
done
DISPLAYNUM=$(head -n 1 "$WORK/display" 2>/dev/null)
[ -n "$DISPLAYNUM" ] || { echo "journey: Xvfb did not start"; exit 1; }
export DISPLAY=":$DISPLAYNUM"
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
mkdir -p "$MEDIA/Backup"
for f in beach sunset harbour; do head -c 30000 /dev/urandom >"$MEDIA/Photos/$f.jpg"; done
# One real photo, taken by a camera as exiftool writes it (the others are
# noise, which the reading of metadata names in the add's report).
convert -size 640x480 gradient:orange-purple "$MEDIA/Photos/dunes.jpg"
exiftool -q -overwrite_original -Make=Pentax -Model="Pentax K-1" \
  "-DateTimeOriginal=2019:07:14 12:30:05" "$MEDIA/Photos/dunes.jpg"
cp -p "$MEDIA/Photos/beach.jpg" "$MEDIA/Backup/beach.jpg"  # a duplicate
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
  local id=$1 i start
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key alt+F4
  start=$(date +%s%N)
  # The window goes first, then the process: the time between is reported.
  for ((i = 0; i < 1000; i++)); do
    xdotool search --onlyvisible --name "^Dorv " 2>/dev/null | grep -qx "$id" || break
    kill -0 "$APPPID" 2>/dev/null || break
    sleep 0.01
  done
  local gone=$(date +%s%N)
  for ((i = 0; i < 1000; i++)); do
    kill -0 "$APPPID" 2>/dev/null || break
    sleep 0.01
  done
  echo "journey: the program ended $(( ($(date +%s%N) - gone) / 1000000 )) ms after its window closed ($(( (gone - start) / 1000000 )) ms to close it)"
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
  for ((i = 0; i < DOWN; i++)); do keys Down; done
  shot first_start_language
  keys Return
}
# The splash closes on a key, or by itself after a while: a key pressed once
# it has gone would cancel the next dialog.
splashkey() {
  local id
  id=$(xdotool search --onlyvisible --name "^Dorv$" 2>/dev/null | tail -1)
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Escape 2>/dev/null
  sleep 0.3
}
if waitwin "^Dorv$" 10 >/dev/null; then
  shot splash
  splashkey
else
  fail "no splash"
fi
id=$(expectwin "$T_NEW" 30) && {
  shot new_catalog
  typed "Home"
  keys Return
}
main=$(expectwin "^Dorv ") || { echo "journey: no main window"; exit 1; }
[ -f "$APP/Catalogs/Home.dat" ] || fail "the new catalog Home.dat was not written"
shot main_window_new_catalog

# ---- add a media from the folder ------------------------------------------------
keys F4
if add=$(expectwin "$T_ADD"); then
  click "$add" 482 41   # the media name
  keys ctrl+a
  typed "Holiday"
  click "$add" 487 451  # the other folder box
  typed "$MEDIA"
  keys Tab
  click "$add" 20 532   # Read metadata
  click "$add" 298 532  # Make thumbnails
  shot add_media
  click "$add" 410 496  # Add
  # "Media Holiday was successfully catalogued ... Continue Adding?"
  if done=$(expectwin "^Dorv$" 30); then
    shot media_added
    keys Escape  # No: the dialog closes
  fi
  gonewin "$T_ADD" || { fail "the add dialog stayed open"; keys Escape; }
fi
[ -s "$APP/Catalogs/Home.cat" ] || fail "nothing was catalogued"
"$BIN/dorv-cli" --data "$APP" info Home Holiday Photos/dunes.jpg --json 2>/dev/null |
  grep -q '"camera":"Pentax K-1"' || fail "the photo's metadata was not read"
xdotool windowactivate --sync "$main" 2>/dev/null
shot main_window_media

# ---- the newer windows ---------------------------------------------------------
newer_windows() {
  local id
  # Duplicates: the two copies of beach.jpg, whatever the minimum size.
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys shift+F3
  if id=$(expectwin "$T_DUP"); then
    keys Tab  # from the rule to the minimum size
    keys ctrl+a
    typed "1K"
    keys Return
    sleep 0.5
    shot duplicates "$id"
    keys alt+x
    if expectwin "$T_EXPORT" 10 >/dev/null; then
      keys ctrl+a
      typed "$WORK/dupes.csv"
      keys Return
      sleep 0.5
      shot export_written  # says where the file went
      keys Return
    fi
    [ "$(grep -c 'beach.jpg' "$WORK/dupes.csv" 2>/dev/null)" = 2 ] ||
      fail "the duplicates' export does not list beach.jpg twice"
    keys Escape
    gonewin "$T_DUP" || fail "Escape did not close the duplicates window"
  fi

  # Update Media, after a file was added, one removed and one changed.
  head -c 40000 /dev/urandom >"$MEDIA/Photos/lighthouse.jpg"
  rm "$MEDIA/Photos/sunset.jpg"
  echo "Sun cream" >>"$MEDIA/notes.txt"
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys alt+m "$U_MEDIA"
  if id=$(expectwin "$T_UPDATE"); then
    keys ctrl+a
    typed "$MEDIA"
    shot update_media
    keys "$U_RUN"
    # The noise photos' metadata cannot be read: the update says so first.
    if id=$(waitwin "^Dorv$" 20); then
      shot update_unread "$id"
      keys Return
    else
      fail "the update did not name the photos it could not read"
    fi
    if id=$(expectwin "$T_RESULT" 30); then
      shot update_result "$id"
      keys alt+e
      if expectwin "$T_EXPORT" 10 >/dev/null; then
        keys ctrl+a
        typed "$WORK/changes.txt"
        keys Return
        sleep 0.5
      fi
      for line in "+ Photos/lighthouse.jpg" "- Photos/sunset.jpg" "~ notes.txt"; do
        grep -qxF -e "$line" "$WORK/changes.txt" 2>/dev/null ||
          fail "the update's list lacks \"$line\""
      done
      keys Escape
    fi
    gonewin "$T_UPDATE" || { fail "the update dialog stayed open"; keys Escape; }
  fi

  # The explorer's size map: the tool button right of the view styles.
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys F12
  if explorer=$(expectwin "$T_EXPLORER"); then
    click "$explorer" "$MAP_X" 20
    sleep 0.5
    shot size_map "$explorer"
    # The largest entry, Photos, lies at the map's top left (right of the
    # tree, below the path bar): a click zooms into it, Backspace goes back
    # out, a double click shows it as a list.
    click "$explorer" "$MAPCLICK_X" "$MAPCLICK_Y"
    if waitwin "Photos\$" 5 >/dev/null; then
      shot size_map_zoomed "$explorer"
      keys BackSpace
      gonewin "Photos\$" || fail "Backspace on the map did not go back out of Photos"
      shot size_map_out "$explorer"
      xdotool mousemove --window "$explorer" "$MAPCLICK_X" "$MAPCLICK_Y" click --repeat 2 --delay 90 1
      sleep 0.4
      waitwin "Photos\$" 5 >/dev/null || fail "a double click on the map did not open Photos"
      shot size_map_to_list "$explorer"
    else
      fail "a click on the map's largest rectangle did not go into Photos"
    fi
    keys Escape
    gonewin "$T_EXPLORER" || fail "Escape did not close the explorer"
  fi

  # The photos with the media gone: the Thumbnails view (the last entry of
  # the view style's menu) and the preview pane (the tool button right of
  # the size map) with the facts of the photo chosen by typing its name.
  mv "$MEDIA" "$WORK/away"
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys F12
  if explorer=$(expectwin "$T_EXPLORER"); then
    typed "Photos"
    keys Return
    waitwin "Photos" 5 >/dev/null || fail "the explorer did not open Photos"
    click "$explorer" "$PREVIEW_X" 20
    click "$explorer" "$STYLE_ARROW_X" 20
    keys Up Return
    typed "dunes"
    sleep 0.5
    shot thumbnails_preview "$explorer"
    click "$explorer" "$PREVIEW_X" 20  # the pane and the style as they were
    click "$explorer" "$STYLE_ARROW_X" 20
    keys Down Return
    keys Escape
    gonewin "$T_EXPLORER" || fail "Escape did not close the explorer"
  fi
  mv "$WORK/away" "$MEDIA"

  # A file inside the ZIP is said to be there, and the ZIP is opened in its
  # place; without a launcher (none is installed here) the user is told its
  # path.
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys F12
  if explorer=$(expectwin "$T_EXPLORER"); then
    typed "letters"
    keys Return
    typed "Letters"
    keys Return
    waitwin "letters.zip.Letters" 5 >/dev/null || fail "the explorer did not open the ZIP's folder"
    typed "bob"
    keys Return
    if id=$(waitwin "^Dorv$" 5); then
      shot file_in_zip "$id"
      keys Return
      if ! command -v xdg-open >/dev/null; then
        if id=$(waitwin "$T_OPENFAIL" 5); then
          shot open_failed "$id"
          keys Escape
          sleep 0.3
        else
          fail "no word that nothing opens the ZIP"
        fi
      fi
    else
      fail "Enter on a file in the ZIP said nothing"
    fi
    keys Escape
    gonewin "$T_EXPLORER" || fail "Escape did not close the explorer"
  fi

  # The search window's Advanced page: every file of 35 KB or more.
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys F3
  if search=$(expectwin "$T_SEARCH" 20); then
    click "$search" "$ADVANCED_X" 80
    click "$search" 240 113  # the smallest size
    keys ctrl+a
    typed "35K"
    keys Return
    sleep 1
    shot search_advanced "$search"
    keys ctrl+e  # from the size box: Export, not the box's end of line
    if expectwin "$T_EXPORT" 10 >/dev/null; then
      keys ctrl+a
      typed "$WORK/big"
      keys Return
      sleep 0.5
      keys Return  # the box saying where the file went
    fi
    big=$(tail -n +2 "$WORK/big.csv" 2>/dev/null | cut -d, -f1 | tr -d '\r' | sort | tr '\n' ' ')
    [ "$big" = "Photos lighthouse.jpg " ] || fail "the search for 35 KB or more found: $big"
    keys Escape
    gonewin "$T_SEARCH" || fail "Escape did not close the search window"
  fi
}
MAP_X=409 ADVANCED_X=112 MAPCLICK_X=300 MAPCLICK_Y=150 PREVIEW_X=466 STYLE_ARROW_X=369

# The tree's own commands: F2 edits the catalog's name in place (Escape
# leaves it), View > Refresh (Ctrl+R) reads the catalogs again; then the
# explorer's Back and Forward.
tree_and_history() {
  xdotool windowactivate --sync "$main" 2>/dev/null
  keys F2  # the selected catalog, wherever the focus is but the media list
  shot rename_in_tree
  keys Escape
  [ -f "$APP/Catalogs/Home.dat" ] || fail "Escape in the tree's name box renamed the catalog"
  keys ctrl+r
  shot refreshed
  # The explorer's Back and Forward: into the first folder, back with
  # Alt+Left, forward again with Alt+Right.
  keys F12
  if expectwin "$T_EXPLORER" >/dev/null; then
    keys Return
    waitwin "Holiday:.Backup" 5 >/dev/null || fail "Enter did not open the explorer's first folder"
    keys alt+Left
    waitwin "Holiday:.$" 5 >/dev/null || fail "Alt+Left did not go back to the media's root"
    shot explorer_back
    keys alt+Right
    waitwin "Holiday:.Backup" 5 >/dev/null || fail "Alt+Right did not go forward again"
    keys Escape
    gonewin "$T_EXPLORER" || fail "Escape did not close the explorer"
  fi
}

if [ "$PART" = new ]; then
  newer_windows
  tree_and_history
  stop "$main"
  finish
fi

# ---- explore into the ZIP ----------------------------------------------------
keys F12
if explorer=$(expectwin "$T_EXPLORER"); then
  shot explorer
  typed "letters"
  keys Return
  waitwin "letters.zip" 5 >/dev/null || fail "the explorer did not open the ZIP"
  typed "Letters"
  keys Return
  waitwin "letters.zip.Letters" 5 >/dev/null || fail "the explorer did not open the ZIP's folder"
  shot explorer_in_zip
  keys Escape
  gonewin "$T_EXPLORER" || fail "Escape did not close the explorer"
fi

# ---- search, sort, export ---------------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null
keys space
typed "txt"
# The box answers from the name index as the letters come, in place of the
# media list; Enter then opens the search window.
sleep 0.5
shot instant_search
keys Return
if search=$(expectwin "$T_SEARCH" 20); then
  sleep 1
  shot search
  # Two clicks on the "Name" header, apart enough not to be a double click:
  # descending by name. The header lies right of the criteria panel, just
  # below the tool bar.
  click "$search" 360 72
  sleep 0.6
  click "$search" 360 72
  shot search_sorted
  keys ctrl+e
  if save=$(expectwin "$T_EXPORT" 10); then
    shot export_dialog
    keys ctrl+a
    typed "$WORK/hits"
    keys Return
    sleep 1
    keys Return  # the box saying where the file went
  fi
  [ -s "$WORK/hits.csv" ] || fail "Export did not write hits.csv"
  grep -q "ann.txt" "$WORK/hits.csv" 2>/dev/null || fail "hits.csv lacks ann.txt"
  order=$(tail -n +2 "$WORK/hits.csv" 2>/dev/null | cut -d, -f1 | tr -d '\r' | tr '\n' ' ')
  [ "$order" = "notes.txt bob.txt ann.txt " ] || fail "hits.csv is not sorted by name, descending: $order"
  keys Escape
  gonewin "$T_SEARCH" || fail "Escape did not close the search window"
fi

newer_windows
tree_and_history

# ---- the next language ---------------------------------------------------------
xdotool windowactivate --sync "$main" 2>/dev/null
keys "$TOOLS"  # the Tools menu; its first entry is the language
keys Return
if lang=$(expectwin "$T_LANG"); then
  keys $NEXT_KEYS
  shot language_dialog
  keys Return
fi
sleep 0.5
waitwin "^Dorv " >/dev/null
shot main_window_switched
stop "$main"
grep -q "LanguageID=$NEXT_ID" "$APP/Dorv.Ini" || fail "the new language was not kept in Dorv.Ini"

# ---- started again --------------------------------------------------------------
start
waitwin "^Dorv$" 10 >/dev/null && splashkey
main=$(expectwin "^Dorv ") && {
  xdotool search --onlyvisible --name "^Select Language" >/dev/null 2>&1 &&
    fail "the language was asked again"
  shot restart_switched
  keys F3
  if search=$(expectwin "$NEXT_SEARCH"); then
    shot search_switched
    keys Escape
    gonewin "$NEXT_SEARCH" || fail "Escape did not close the search window"
  fi
  stop "$main"
}

finish
