#!/usr/bin/env bash
# System calls per 100 ms tick while Lumivel waits: strace attaches once the window is up, so the
# start-up's font and library loading stays out of the counts, then logs every call for a few
# seconds; the counts are divided by the ticks seen in the log. Given the baseline as well, the
# same is done for `BASELINE --poll`, which runs an equivalent tick.
#
# usage: tick_syscalls.sh [--seconds S] LUMIVEL [BASELINE]   (DISPLAY names the X server to use)
set -euo pipefail

seconds=3
if [[ ${1:-} == --seconds ]]; then
  seconds=$2
  shift 2
fi
if [[ $# -lt 1 || $# -gt 2 || ! -x $1 ]]; then
  echo "usage: $0 [--seconds S] LUMIVEL [BASELINE]" >&2
  exit 2
fi
lumivel=$(readlink -f "$1")
baseline=${2:+$(readlink -f "$2")}
picture=$(dirname "$(readlink -f "$0")")/../demo/LumivelBackgroundPicture.bmp

dir=$(mktemp -d /tmp/lumivel-strace-XXXXXX)
pid=
stop() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  pid=
}
trap 'stop; rm -rf "$dir"' EXIT

# A copy, not a symlink: Lumivel finds Demo.exe beside /proc/self/exe.
cp "$lumivel" "$dir/lumivel"
printf '#!/bin/sh\nexit 0\n' >"$dir/Demo.exe"
chmod 755 "$dir/Demo.exe"

# The demo picture: the window is told by its size, so that is read from the picture's header.
cp "$picture" "$dir/LumivelBackgroundPicture.bmp"
read -r width height < <(od -An -t d4 --endian=little -j 18 -N 8 "$picture")

echo "== system calls per 100 ms tick while waiting (strace attached after the window showed) =="
echo "date:         $(date '+%Y-%m-%d %H:%M:%S %Z')"
echo "nproc:        $(nproc)   load average (1/5/15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
echo "X server:     $DISPLAY"
echo "picture:      ${width}x${height}, 24-bit BMP (demo/LumivelBackgroundPicture.bmp)"
echo "traced:       ${seconds} s per program with $(strace -V | head -n1)"

# trace NAME COMMAND...: starts COMMAND in the run directory, waits for its window of the
# picture's size (the only one on this private server), traces it and prints the table.
trace() {
  local name=$1
  shift
  (cd "$dir" && exec "$@") &
  pid=$!
  local shown=
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    if xwininfo -root -children 2>/dev/null | grep -q " ${width}x${height}+"; then
      shown=yes
      break
    fi
    sleep 0.05
  done
  if [[ -z $shown ]]; then
    if kill -0 "$pid" 2>/dev/null; then
      echo "$name mapped no ${width}x${height} window within 10 s" >&2
    else
      local status=0
      wait "$pid" || status=$?
      echo "$name exited with status $status before showing a window" >&2
    fi
    pid=
    return 1
  fi
  sleep 0.5 # past the first ticks' repaint

  local log="$dir/strace.log"
  # SIGINT makes strace detach and leave the program running; timeout's own status 124 is expected.
  timeout -s INT "$seconds" strace -f -qq -tt -o "$log" -p "$pid" || true
  stop
  # The next program's window is recognised by its size alone: let this one go first.
  for _ in $(seq 40); do
    xwininfo -root -children 2>/dev/null | grep -q " ${width}x${height}+" || break
    sleep 0.05
  done

  echo
  echo "  $name"
  # Lines are "PID HH:MM:SS.micro name(args) = result"; a call split by another thread's shows as
  # "<unfinished ...>" then "<... name resumed>", and counts once, at its start.
  awk -v tick=0.1 '
    function secs(t,  p) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    $3 ~ /^<\.\.\./ || $3 ~ /^(---|\+\+\+)/ { next }
    {
      if (first == "") first = secs($2)
      last = secs($2)
      name = $3
      sub(/\(.*/, "", name)
      if (name == "newfstatat" || name == "statx") name = "fstat"
      if (name == "ppoll") name = "poll"
      if (name == "open") name = "openat"
      count[name]++
      total++
      if ($0 ~ /"waiting\.tmp", O_RDWR/) probes++
    }
    END {
      ticks = probes / 2
      printf "  ticks seen (two O_RDWR probes each): %d   ticks by elapsed time: %.1f\n", ticks, (last - first) / tick
      if (ticks == 0) { print "  no tick seen: no probe of waiting.tmp in the log"; exit 1 }
      printf "  %-16s %10s %10s\n", "system call", "total", "per tick"
      n = split("openat close read fstat poll", main, " ")
      for (i = 1; i <= n; i++) { printf "  %-16s %10d %10.2f\n", main[i], count[main[i]], count[main[i]] / ticks; seen[main[i]] = 1 }
      for (name in count) if (!(name in seen)) printf "  %-16s %10d %10.2f\n", name, count[name], count[name] / ticks
      printf "  %-16s %10d %10.2f\n", "all", total, total / ticks
    }' "$log"
}

rm -f "$dir/waiting.tmp"
trace lumivel ./lumivel
if [[ -n $baseline ]]; then
  # The baseline does not write the first status; it polls what it is given.
  printf 'Loading . . .\r\n' >"$dir/waiting.tmp"
  trace "baseline --poll" "$baseline" --poll
fi
