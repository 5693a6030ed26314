// Windows only. Whether the program runs under Wine, whose window manager is X's: the few places
// where Wine behaves unlike Windows ask this.
#pragma once

namespace platform::win32 {

bool RunsOnWine();

}  // namespace platform::win32
