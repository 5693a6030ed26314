// Portable only, over os/. The status file "waiting.tmp": written once at start, then polled for
// the label. Every file opened here is closed before the function returns.
#include "files/status_file.h"

#include "files/file_access.h"
#include "files/line_bounds.h"
#include "files/line_reader.h"

namespace files {

void WriteStatusFile(const std::string& text, SplashView& view) {
  // The file is opened twice, two steps with rules of their own. The first open creates or empties
  // it and is the check: its failure is the only one reported. The second writes the text, and
  // nothing that goes wrong there is reported, so a second open that fails leaves the file there
  // and empty: the poll shows whatever it finds, an empty or short file included.
  if (!os::CreateOrTruncate(StatusFileName)) {
    view.ShowMessage("The file could not be saved");
    return;
  }
  const os::File file = os::CreateOrTruncate(StatusFileName);
  const bool written = file && file.WriteAll(text.data(), text.size());
  static_cast<void>(written);  // not reported, as said above
}

StatusFileAccess RealStatusFileAccess() { return {ProbeForUpdate, os::OpenForReading}; }

PollResult PollStatusFile(SplashView& view) { return PollStatusFile(view, RealStatusFileAccess()); }

PollResult PollStatusFile(SplashView& view, const StatusFileAccess& access) {
  switch (access.Probe(StatusFileName)) {
    case ProbeAnswer::Gone:
      view.SetPollingEnabled(false);
      return PollResult::StatusFileGone;
    case ProbeAnswer::CouldNotTell:
      // A failure of our own, not news of the file: ending here would report a start that has
      // not happened.
      return PollResult::KeepWaiting;
    case ProbeAnswer::OpensForUpdate:
      break;
  }
  // The target may be deleting the file right now; read only if it is still there a moment later.
  if (access.Probe(StatusFileName) != ProbeAnswer::OpensForUpdate) return PollResult::KeepWaiting;
  // Only the first line's bound is read: a status file that is a device or holds one endless
  // line costs a poll no more than a long line does, and an unchanged one costs that every poll.
  InputFile in(access.OpenInput(StatusFileName), StatusFileReadBound);
  std::string line;
  ReadLine(in, line, StatusLineBound);
  view.SetCaption(line);
  return PollResult::KeepWaiting;
}

}  // namespace files
