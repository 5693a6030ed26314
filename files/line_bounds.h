// Portable only. How far a line is read: constants, nothing else.
// A label shows a few hundred characters and a path opens only up to the system's limit, so
// nothing past these bounds can ever reach the screen or the file system; reading on would cost
// memory and time for bytes nobody uses, and a status file that is a device never ends at all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace files {

// The most of a status line kept, counted in the file's own bytes (carriage returns included).
// Far beyond what any window shows: 64 KiB of the narrowest glyph still covers 32768 pixels.
constexpr std::size_t StatusLineBound = std::size_t{64} << 10;

// The most of a configuration line naming a file. Windows opens paths of up to 32767 characters,
// POSIX up to PATH_MAX (4096 bytes on Linux); no longer name can be opened anywhere.
constexpr std::size_t PathLineBound = std::size_t{32} << 10;

// The status file is read only as far as its first line can matter: its bound and a line feed.
constexpr std::uint64_t StatusFileReadBound = StatusLineBound + 1;

// The configuration is read only as far as its three lines can matter: picture and program
// names, then the status text, each with its line feed. What lies beyond counts as not there.
constexpr std::uint64_t ConfigurationReadBound = 2 * (PathLineBound + 1) + (StatusLineBound + 1);

}  // namespace files
