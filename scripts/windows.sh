# Building the Windows programs with mingw-w64, and checking what they are. Sourced, not run,
# after scripts/common.sh.

WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64)

# build_windows <arch: i686 | x86_64> <dir> <cmake option>... [-- <target>...]
build_windows() {
  local arch="$1" dir="$2"
  shift 2
  build "$dir" -DCMAKE_TOOLCHAIN_FILE="$LUMIVEL_ROOT/cmake/toolchain-mingw-$arch.cmake" "$@"
}

# The DLLs every Windows has: a program that imports only these runs when copied alone.
WINDOWS_SYSTEM_DLLS='^(KERNEL32|USER32|GDI32|SHELL32|ADVAPI32|msvcrt|ntdll)\.dll$'

# check_windows_exe <file> <arch>: a GUI program of that architecture that imports nothing but
# Windows' own DLLs.
check_windows_exe() {
  local file="$1" arch="$2" dump format subsystem dll
  dump="$("$arch-w64-mingw32-objdump" -p "$file")"
  format="$(sed -n 's/.*file format //p' <<<"$dump" | head -n 1)"
  case "$arch" in
    i686) [ "$format" = pei-i386 ] || { echo "$file: $format, not a 32-bit Windows program" >&2; return 1; } ;;
    x86_64) [ "$format" = pei-x86-64 ] || { echo "$file: $format, not a 64-bit Windows program" >&2; return 1; } ;;
  esac
  subsystem="$(awk '$1 == "Subsystem" {print $2}' <<<"$dump")"
  [ "$subsystem" = 00000002 ] || { echo "$file: subsystem $subsystem, not a GUI program" >&2; return 1; }
  while read -r dll; do
    [[ "$dll" =~ $WINDOWS_SYSTEM_DLLS ]] || { echo "$file imports $dll, which Windows does not have" >&2; return 1; }
  done < <(sed -n 's/^\tDLL Name: //p' <<<"$dump")
  say "$(basename "$file") ($arch): $format, GUI, imports only $(sed -n 's/^\tDLL Name: //p' <<<"$dump" | paste -sd' ')"
}

# Whether this machine runs 32-bit Windows programs: Wine's 32-bit loader (Debian's wine32, of
# the i386 architecture) has to be there and start, which needs a kernel that executes 32-bit x86.
WINE32_LOADER=/usr/lib/wine/wine
can_run_32bit_windows() { [ -x "$WINE32_LOADER" ] && "$WINE32_LOADER" --version >/dev/null 2>&1; }
