# Running the Windows build under Wine on the virtual display. Sourced, not run, after
# scripts/common.sh (its say, at_exit and start_virtual_display):
#
#   source "$LUMIVEL_ROOT/scripts/wine.sh"
#   install_packages "${WINE_PACKAGES[@]}"
#   start_virtual_display
#   start_window_manager
#   prepare_wine "$build/wineprefix"
#   "$WINELOADER" "$build/lumivel.exe" ...
#
# Whatever these start is stopped at exit through common.sh's exit list (at_exit), so a
# caller's own cleanup and Xvfb's keep their places. Sourced without common.sh, this file
# brings a list of its own that keeps, and runs last, any EXIT trap set before it or since.

declare -F say >/dev/null || say() { printf '==> %s\n' "$*"; }

if ! declare -F at_exit >/dev/null; then
  LUMIVEL_EXIT_ACTIONS=()
  LUMIVEL_EXIT_EARLIER=()
  # at_exit <command>: runs the command (through eval) when the shell exits, newest first.
  at_exit() {
    LUMIVEL_EXIT_ACTIONS+=("$1")
    [ "$(trap -p EXIT)" = "trap -- 'run_exit_actions' EXIT" ] && return 0
    local current
    current="$(trap -p EXIT)"
    if [ -n "$current" ]; then
      # trap -p prints "trap -- 'command' EXIT", the command quoted for reading back.
      eval "set -- $current"
      LUMIVEL_EXIT_EARLIER=("$3" "${LUMIVEL_EXIT_EARLIER[@]}")
    fi
    trap run_exit_actions EXIT
  }
  run_exit_actions() {
    local i
    for ((i = ${#LUMIVEL_EXIT_ACTIONS[@]} - 1; i >= 0; i--)); do
      eval "${LUMIVEL_EXIT_ACTIONS[i]}" || true
    done
    LUMIVEL_EXIT_ACTIONS=()
    for i in "${!LUMIVEL_EXIT_EARLIER[@]}"; do eval "${LUMIVEL_EXIT_EARLIER[i]}" || true; done
    LUMIVEL_EXIT_EARLIER=()
  }
fi

# What running the Windows build needs (wine64 brings the 64-bit loader and server; libwine,
# which it pulls in, the wineserver script); x11-utils has the xprop that waits for openbox.
WINE_PACKAGES=(wine wine64 fonts-wine openbox x11-utils)

# The 64-bit loader, named directly: the `wine` wrapper starts the 32-bit one, which these
# machines cannot run.
WINE_LOADER_PATH=/usr/lib/wine/wine64
WINE_SERVER_PATH=/usr/lib/wine/wineserver
# Wine's own fonts (fonts-wine). Among them sserife.fon, the bitmap "MS Sans Serif" that
# Windows dialogs and text sized for Windows expect; without it Wine substitutes a TrueType
# face with other widths.
WINE_FONTS_DIR=/usr/share/wine/fonts

# Starts openbox on $DISPLAY and returns once it manages the screen. A window manager is what
# makes Wine's windows behave as on a desktop: without one, hiding or destroying a window
# stalls for two seconds (Wine waits for a window manager to acknowledge it), message boxes
# have no title bar, and keys go to whatever window is under the pointer.
start_window_manager() {
  [ -n "${DISPLAY:-}" ] || { echo "start_window_manager: DISPLAY is not set" >&2; return 1; }
  # A configuration with nothing in it: openbox's built-in defaults, whatever a user's rc.xml
  # says. It must still be an XML document: given an empty file, openbox puts up a window of
  # its own about the syntax error, which would be on the screen the tests look at.
  local config
  config="$(mktemp /tmp/lumivel-openbox-XXXXXX.xml)"
  printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$config"
  # Started as plain openbox, not openbox-session, it runs no autostart programs.
  openbox --sm-disable --config-file "$config" </dev/null >/dev/null 2>&1 &
  WINDOW_MANAGER_PID=$!
  at_exit stop_window_manager
  at_exit "rm -f '$config'"
  # A window manager that follows EWMH names its check window on the root window once it has
  # taken over the screen.
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; then
      say "window manager openbox on $DISPLAY"
      return 0
    fi
    kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY" >&2
  return 1
}

stop_window_manager() {
  [ -n "${WINDOW_MANAGER_PID:-}" ] || return 0
  kill "$WINDOW_MANAGER_PID" 2>/dev/null || true
  wait "$WINDOW_MANAGER_PID" 2>/dev/null || true
  WINDOW_MANAGER_PID=
}

# prepare_wine <prefix-dir>: a new 64-bit Wine prefix there, ready for programs to start fast.
# Exports WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES, WINELOADER and WINESERVER.
# Takes about ten seconds, and about 700 MB of disk.
prepare_wine() {
  local prefix="$1"
  [ -n "$prefix" ] || { echo "prepare_wine: no prefix directory given" >&2; return 1; }
  # Wine's desktop process starts here and stays on the display it was given.
  [ -n "${DISPLAY:-}" ] || { echo "prepare_wine: DISPLAY is not set" >&2; return 1; }
  mkdir -p "$prefix"
  prefix="$(cd "$prefix" && pwd)"
  # Refuse to empty a directory that is something other than an earlier prefix.
  if [ -n "$(ls -A "$prefix")" ] && [ ! -e "$prefix/system.reg" ]; then
    echo "prepare_wine: $prefix is neither empty nor a Wine prefix" >&2
    return 1
  fi
  WINEPREFIX="$prefix" "$WINE_SERVER_PATH" -k 2>/dev/null || true
  rm -rf "$prefix"
  mkdir -p "$prefix"

  export WINEPREFIX="$prefix"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No prompts to install Mono or Gecko, and no menu entries or file associations written
  # into $HOME for the programs the tests run.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINELOADER="$WINE_LOADER_PATH"
  export WINESERVER="$WINE_SERVER_PATH"

  local started=$SECONDS
  # A server that stays up between programs: otherwise it quits soon after the last one exits
  # and the next program waits seconds for Wine's services to start again. It gets none of
  # our descriptors: it outlives this function, and an inherited stderr would keep a caller's
  # pipe (ctest's, CI's log) from ever reaching end of file.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  at_exit "stop_wine '$prefix'"
  # For a new prefix the loader itself runs "wineboot --init", which builds the prefix, before
  # the program it was asked for; so plain wineboot is enough. An explicit -i initialises a
  # second time, leaving two services.exe and RpcSs unable to start, so that every later start
  # of explorer.exe (Wine's desktop process) waits ten seconds for it; -u redoes the update the
  # init has just done, for several seconds more.
  "$WINELOADER" wineboot </dev/null >/dev/null 2>&1 ||
    { echo "prepare_wine: wineboot failed in $prefix" >&2; return 1; }
  cp "$WINE_FONTS_DIR"/* "$prefix/drive_c/windows/Fonts/"

  # Every Wine process keeps the Unix stderr of the one that started it, and Wine's background
  # processes (services, explorer.exe's desktop) are started by whichever program first needs
  # them. Start them here with /dev/null, so they never hold a later caller's pipe open, and
  # keep the desktop alive with a console program that waits for input that never comes:
  # explorer.exe otherwise leaves a few seconds after the last window program, and the next
  # one starts it again, holding that program's stderr.
  "$WINELOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  local keeper="$prefix/desktop-keeper"
  mkfifo "$keeper"
  # Opened for reading and writing, the fifo never reports end of file and needs no writer.
  "$WINELOADER" cmd.exe /c pause <>"$keeper" >/dev/null 2>&1 &
  WINE_DESKTOP_KEEPER_PID=$!
  say "wine prefix $prefix ready in $((SECONDS - started)) s"
}

# stop_wine [prefix-dir]: ends every Wine process of that prefix (the one prepared last unless
# told), and its server.
stop_wine() {
  local prefix="${1:-${WINEPREFIX:-}}"
  [ -n "$prefix" ] || return 0
  WINEPREFIX="$prefix" "$WINE_SERVER_PATH" -k 2>/dev/null || true
  if [ "$prefix" = "${WINEPREFIX:-}" ] && [ -n "${WINE_DESKTOP_KEEPER_PID:-}" ]; then
    wait "$WINE_DESKTOP_KEEPER_PID" 2>/dev/null || true
    WINE_DESKTOP_KEEPER_PID=
  fi
}
