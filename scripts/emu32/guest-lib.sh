# Sourced by what runs inside the emulated guest: the first boot that makes the Wine prefix, and
# the test jobs. A display with a window manager, and the 32-bit Wine environment.
export HOME=/root DISPLAY=:1
OUT=/share/out
GUEST_PREFIX=/opt/emu/prefix32

# guest_step <label> <command...>: runs it and appends "<label> <seconds> <status>" to
# $OUT/steps.txt, the guest's own account of where its time went.
guest_step() {
  local label="$1" start status
  shift
  start=$EPOCHREALTIME
  "$@"
  status=$?
  printf '%s %.1f %d\n' "$label" "$(awk "BEGIN { print $EPOCHREALTIME - $start }")" "$status" >>"$OUT/steps.txt"
  return $status
}

# Xvfb and openbox, as the host's tests have them: Wine needs a window manager to close windows
# without stalling and to give message boxes their title bar.
start_display() {
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$OUT/xvfb.log" 2>&1 &
  local i
  for ((i = 0; i < 1200; i++)); do [ -S /tmp/.X11-unix/X1 ] && break; sleep 0.1; done
  printf '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >/tmp/openbox.xml
  openbox --sm-disable --config-file /tmp/openbox.xml </dev/null >/dev/null 2>&1 &
  for ((i = 0; i < 1200; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #' && return 0
    sleep 0.1
  done
  echo "openbox did not start on $DISPLAY"
  return 1
}

# The environment the host's Wine runs use, with the 32-bit loader and a 32-bit prefix.
wine_env() {
  export WINEPREFIX="$GUEST_PREFIX" WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver
}

# A server that stays up and a desktop process kept alive, as scripts/wine.sh does on the host,
# so that each program starts without waiting for Wine's services.
start_wine() {
  wine_env
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$WINELOADER" cmd.exe /c exit </dev/null >/dev/null 2>&1
  mkfifo /tmp/desktop-keeper
  "$WINELOADER" cmd.exe /c pause <>/tmp/desktop-keeper >/dev/null 2>&1 &
}
