# Shared by scripts/demo and scripts/test: installing what is missing, building, a virtual display.
# Sourced, not run.

LUMIVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

BUILD_PACKAGES=(g++ make cmake pkg-config libx11-dev libxft-dev libfontconfig-dev libxrandr-dev
                fonts-dejavu-core)
DISPLAY_PACKAGES=(xvfb xfonts-base)
TEST_PACKAGES=(libgtest-dev libgmock-dev libxtst-dev)
CHECK_PACKAGES=(clang libclang-rt-14-dev valgrind)

say() { printf '==> %s\n' "$*"; }

# Installs the Debian packages of the arguments that are not installed yet.
install_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "needs root to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
  fi
  say "installing ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build <dir> <cmake option>... [-- <target>...]: all targets unless some are named.
build() {
  local dir="$1"
  shift
  local options=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  say "building in $dir"
  cmake -S "$LUMIVEL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}

# Starts a private Xvfb on a free display number, exports DISPLAY, and stops it on exit.
start_virtual_display() {
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  # -displayfd lets the server pick a free number and tell us once it accepts connections;
  # -noreset keeps it from resetting, and dropping new connections, whenever its last client leaves.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
  trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
  say "virtual display $DISPLAY"
}
