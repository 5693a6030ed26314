# Shared by scripts/demo and scripts/test: installing what is missing, building, a virtual display.
# Sourced, not run.

LUMIVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

BUILD_PACKAGES=(g++ make cmake pkg-config libx11-dev libx11-xcb-dev libxcb-randr0-dev libxft-dev libfontconfig-dev
                libxrandr-dev libfribidi-dev
                fonts-dejavu-core)
# The static archives that LUMIVEL_STATIC_X links; most come with the packages above already.
BUILD_PACKAGES+=(libxres-dev libxrender-dev libxext-dev libxcb1-dev libxau-dev libxdmcp-dev libexpat1-dev libfreetype-dev
                 libpng-dev zlib1g-dev libbrotli-dev)
DISPLAY_PACKAGES=(xvfb xfonts-base)
TEST_PACKAGES=(libgtest-dev libgmock-dev libxtst-dev fonts-wqy-microhei)
CHECK_PACKAGES=(clang libclang-rt-14-dev valgrind)
# scripts/release and its test: dpkg-shlibdeps and file (CPack's dependencies of the .deb), the
# manual page's checks, the launcher's check and a launcher to start it with (gio).
RELEASE_PACKAGES=(dpkg-dev file groff-base man-db desktop-file-utils libglib2.0-bin)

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

# What runs at exit: every script's own cleanup joins this list instead of replacing the trap.
EXIT_ACTIONS=()
run_exit_actions() {
  local i
  for ((i = ${#EXIT_ACTIONS[@]} - 1; i >= 0; i--)); do eval "${EXIT_ACTIONS[i]}" || true; done
}
trap run_exit_actions EXIT
at_exit() { EXIT_ACTIONS+=("$1"); }

# A folder removed at exit; its path in SCRATCH.
make_scratch() {
  SCRATCH="$(mktemp -d /tmp/lumivel-XXXXXX)"
  at_exit "rm -rf '$SCRATCH'"
}

# start_virtual_display [WxHxD]: a private Xvfb (scripts/virtual-display) on a free display number,
# 1280x1024x24 unless told, DISPLAY exported, stopped at exit.
start_virtual_display() {
  local screen="${1:-1280x1024x24}" dir fifo number
  dir="$(mktemp -d /tmp/lumivel-xvfb-XXXXXX)"
  fifo="$dir/displayfd"
  mkfifo "$fifo"
  # The starter becomes the server, so this pid is the server's.
  "$LUMIVEL_ROOT/scripts/virtual-display" "$screen" >"$fifo" &
  XVFB_PID=$!
  at_exit "kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null"
  read -r number <"$fifo"
  rm -rf "$dir"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
  say "virtual display $DISPLAY ($screen)"
}
