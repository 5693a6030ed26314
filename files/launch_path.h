// Portable only, over os/. Where the target program is found: beside the running executable.
#pragma once

#include <optional>
#include <string>

namespace files {

// exeName's directory part (os::ExtractFilePath: up to and including its last path delimiter)
// followed directly by targetProgram, which is taken as it stands: no separator added, nothing
// quoted or trimmed. Nothing when the running executable's path is unknown (exeName is empty):
// the target is then not to be looked for in the current directory, or anywhere else but beside us.
std::optional<std::string> LaunchPath(const std::string& exeName, const std::string& targetProgram);

}  // namespace files
