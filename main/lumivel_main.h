// The program as a whole: what main() runs, and the status it ends with.
#pragma once

// Connects to the window system, titles the application, creates the one window (whose
// constructor runs the start-up sequence) and runs the message loop. Returns 0 when the loop
// ends; 1 after showing a failure that escaped, ours or the C++ runtime's (no memory, no thread),
// in the stop box, since a status of 0 would report the failure as success. Paths that end the
// process themselves never return.
int LumivelMain();
