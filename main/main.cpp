// The entry point; the program itself is LumivelMain, which the start-up tests also run.
#include "main/lumivel_main.h"

#include "os/process_settings.h"

// The stack the program is built and tested with on every system it runs on; the font
// libraries' deepest calls need a large part of it.
constexpr std::size_t ProgramStack = 8 << 20;

int main() { return os::RunOnStackOfAtLeast(ProgramStack, LumivelMain); }
