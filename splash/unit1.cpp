// The splash window's start-up sequence, its event handlers and the poll they share.
#include "splash/unit1.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "files/configuration.h"
#include "files/launch_path.h"
#include "files/scaled_picture.h"
#include "files/status_file.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/sysutils.h"

namespace splash {

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

// Appended to the loader's "Cannot open file <name>": a full stop, a blank line, then one sentence.
const std::string OpenFailureAdvice = std::string(".\n\nThe file path, its name, or its") +
                                      " extension may be invalid or they don't " + "exist.";

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  LoadFormDescription();

  Timer1->SetEnabled(false);  // 1. switch the timer off: no tick before the sequence is through
  files::SplashSettings SplashSettings;  // 2. the settings at their built-in defaults
  files::ApplyConfigurationFile(SplashSettings, *this);  // 3. apply the configuration file
  LoadPicture(SplashSettings.PictureFile);  // 4. load the picture, 5. give it to the image
  SizeToPicture();  // 6. size the image and the window to the picture
  PlaceLabel();  // 7. place the label
  files::WriteStatusFile(SplashSettings.StatusText, *this);  // 8. write the status file
  // From here on, a change to the status file is polled at once rather than at the next tick:
  // our own writing above is not one, whatever the target writes from its first moment is.
  StatusWatch->Watch(files::StatusFileName);
  LaunchTarget(SplashSettings.TargetProgram);  // 9. launch the target
  Timer1->SetEnabled(true);  // 10. switch the timer on
}

void TForm1::LoadPicture(const std::string& pictureFile) {
  // The temporary bitmap is freed on every way out of here that does not end the process.
  const auto picture = std::make_unique<TBitmap>();
  try {
    picture->LoadFromFile(pictureFile);
  } catch (const EFOpenError& error) {
    platform::ShowMessage(error.Message() + OpenFailureAdvice);
    Halt(1);
  }
  // Any other failure of the load is about the file's content; it leaves the constructor.
  Image1->Picture.SetBitmap(*picture);
  LoadScaledPicture(pictureFile);
}

// On a scaled display the picture is shown at its designed size times the scale. A file drawn
// for the scale replaces it, as it is; failing that, a larger one, reduced to fit; failing that,
// the picture itself is enlarged. Such files are only a better choice: one that cannot be opened
// or read is passed over, and the picture's own failures stay as they were.
void TForm1::LoadScaledPicture(const std::string& pictureFile) {
  if (ScaleFactor() <= 1) return;
  const int width = ScaleValue(Image1->Picture.Width()), height = ScaleValue(Image1->Picture.Height());
  // Enlarged past the most a picture may hold, it would show no more than a screen can; it is
  // shown as designed.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > MaxPicturePixels) return;
  for (const files::ScaledPictureName& scaled : files::ScaledPictureNames(pictureFile, ScaleFactor())) {
    TBitmap drawn;
    try {
      drawn.LoadFromFile(scaled.Name);
    } catch (const Exception&) {
      continue;
    }
    if (drawn.Width() <= 0 || drawn.Height() <= 0) continue;
    Image1->Picture.SetBitmap(drawn);
    if (scaled.Exact) return;
    break;
  }
  Image1->Stretch = true;
  Image1->SetWidth(width);
  Image1->SetHeight(height);
}

// The window has no frame, so its whole area is the picture: at its own size, or stretched to
// the size its image was given for the display's scale.
void TForm1::SizeToPicture() {
  if (!Image1->Stretch) {
    Image1->SetHeight(Image1->Picture.Height());
    Image1->SetWidth(Image1->Picture.Width());
  }
  SetHeight(Image1->Height());
  SetWidth(Image1->Width());
}

// Eight pixels from the left, its top twenty above the bottom edge, both times the display's
// scale. The width holds until the caption next changes; then the label sizes itself to the
// text again.
void TForm1::PlaceLabel() {
  Label1->SetLeft(ScaleValue(8));
  Label1->SetWidth(Width() - ScaleValue(8));
  Label1->SetTop(Height() - ScaleValue(20));
}

void TForm1::LaunchTarget(const std::string& targetProgram) {
  // Without our own folder the target cannot be found where it belongs, and one of that name in
  // the current directory is somebody else's: that is a failed launch, not a guess.
  const std::optional<std::string> path = files::LaunchPath(Application->ExeName(), targetProgram);
  SHELLEXECUTEINFOA launch;
  launch.fMask = SEE_MASK_NOCLOSEPROCESS;
  launch.lpVerb = "open";
  launch.lpFile = path ? path->c_str() : nullptr;
  launch.nShow = SW_SHOWNORMAL;
  // A failed launch would leave the splash on top of a program that never starts, and nothing
  // else on this desktop reports it: say so and stop.
  if (!path || !ShellExecuteExA(&launch)) {
    platform::ShowMessage("The program could not be started: " + path.value_or(targetProgram));
    Halt(1);
  }
  launchPath_ = *path;
  if (launch.hProcess) {
    // What the target asks before it is ready (a login, a licence) must not open beneath us.
    StepAsideFor(launch.hProcess.Id());
    TargetWatch = new TProcessWatch(this, std::move(launch.hProcess));
    TargetWatch->OnEnded = [this](TObject* sender, const os::ProcessEnd& end) { TargetEnded(sender, end); };
  }
}

// Activation needs nothing of the splash: it has no focus to take and nothing to hide.
void TForm1::FormActivate(TObject*) {}

void TForm1::Timer1Timer(TObject*) { PollStatusFile(); }

// A target that ends while the status file is still there will never delete it, and the splash
// would stay on top of nothing for good. One that ends with status 0 may have handed over to
// another process, as launchers do: the splash waits on for that one.
void TForm1::TargetEnded(TObject*, const os::ProcessEnd& End) {
  PollStatusFile();  // gone already: the target was ready, and this ends the splash with 0
  if (End.Success()) return;
  platform::ShowMessage("The program ended before it was ready: " + launchPath_ + " (" + os::Describe(End) + ")");
  Halt(1);
}

void TForm1::PollStatusFile() {
  if (files::PollStatusFile(*this) == files::PollResult::StatusFileGone) Halt(0);
  // The poll's own opens for update raised notices of their own: taken now, they cost no wake-up.
  StatusWatch->TakeNotices();
}

void TForm1::SetCaption(const std::string& text) { Label1->SetCaption(text); }

// The notices start polls just as the tick does, so they go off together.
void TForm1::SetPollingEnabled(bool enabled) {
  Timer1->SetEnabled(enabled);
  StatusWatch->SetEnabled(enabled);
}

void TForm1::ShowMessage(const std::string& text) { platform::ShowMessage(text); }

}  // namespace splash
