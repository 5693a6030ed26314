// Test support for the files layer: every test runs in a fresh temporary folder of its own, which
// is the current directory meanwhile, and must leave no file open. The files layer names its
// files relative to the current directory, so the tests do too.
#pragma once

#include "tests/support/temp_dir.h"

namespace files_test {

using testsupport::MakeDirectory;
using testsupport::MakeReadOnly;
using testsupport::ReadBytes;
using testsupport::TempDirTest;
using testsupport::WriteBytes;

}  // namespace files_test
