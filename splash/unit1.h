// The splash window: a picture, a status line over it, and the timer that follows the status file.
#pragma once

#include "files/settings.h"
#include "files/splash_view.h"
#include "platform/file_watch.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/label.h"
#include "platform/process_watch.h"
#include "platform/timer.h"

namespace splash {

class TForm1 : public platform::TForm, private files::SplashView {
 public:
  // Builds the window from its description, then runs the whole start-up sequence.
  explicit TForm1(platform::TComponent* Owner);

  platform::TImage* Image1 = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TTimer* Timer1 = nullptr;
  // Polls as soon as the status file changes, where the system tells of changes.
  platform::TFileWatch* StatusWatch = nullptr;
  // Follows the target, when it is a program started directly; null otherwise.
  platform::TProcessWatch* TargetWatch = nullptr;

  void FormActivate(platform::TObject* Sender);
  void Timer1Timer(platform::TObject* Sender);
  void TargetEnded(platform::TObject* Sender, const os::ProcessEnd& End);

 private:
  void LoadFormDescription();

  // One poll of the status file: the tick's, a change notice's and the target's end's alike.
  // Ends the process with status 0 once the file is gone.
  void PollStatusFile();

  // The start-up sequence, one call per step.
  void LoadPicture(const std::string& pictureFile);
  void LoadScaledPicture(const std::string& pictureFile);
  void SizeToPicture();
  void PlaceLabel();
  void LaunchTarget(const std::string& targetProgram);

  // What the file operations may do to the window.
  void SetCaption(const std::string& text) override;
  void SetPollingEnabled(bool enabled) override;
  void ShowMessage(const std::string& text) override;

  std::string launchPath_;
};

// The single window; set while its constructor runs, null if construction failed.
extern TForm1* Form1;

}  // namespace splash
