// The entry point; the program itself is LumivelMain, which the start-up tests also run.
#include "main/lumivel_main.h"

int main() { return LumivelMain(); }
