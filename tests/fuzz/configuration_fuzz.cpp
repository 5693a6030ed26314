// Fuzzer: any bytes as the configuration file. Each value is a whole line or its default, and the
// caption shown afterwards is the status text in force.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/configuration.h"
#include "files/settings.h"
#include "files/splash_view.h"

namespace {

class CaptionOnlyView : public files::SplashView {
 public:
  void SetCaption(const std::string& text) override { Caption = text; }
  void SetPollingEnabled(bool) override { std::abort(); }
  void ShowMessage(const std::string&) override { std::abort(); }
  std::string Caption;
};

bool IsLine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The file is read from the current directory: give the fuzzer one of its own.
  char folder[] = "/tmp/lumivel-configuration-fuzz-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::SplashSettings settings;
  std::FILE* file = std::fopen(settings.ConfigFile.c_str(), "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  CaptionOnlyView view;
  files::ApplyConfigurationFile(settings, view);
  if (!IsLine(settings.PictureFile) || !IsLine(settings.TargetProgram) || !IsLine(settings.StatusText)) std::abort();
  if (view.Caption != settings.StatusText) std::abort();
  if (settings.PictureFile.size() + settings.TargetProgram.size() + settings.StatusText.size() > size) {
    // Only defaults can make the values longer than the file.
    const files::SplashSettings defaults;
    if (settings.TargetProgram != defaults.TargetProgram && settings.StatusText != defaults.StatusText) std::abort();
  }
  return 0;
}
