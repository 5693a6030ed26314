// Portable only, over os/. The status file "waiting.tmp": written once at start, then polled for
// the label. Every file opened here is closed before the function returns.
#include "files/status_file.h"

#include "files/file_access.h"
#include "files/line_bounds.h"
#include "files/line_reader.h"

namespace files {

void WriteStatusFile(const std::string& text, SplashView& view) {
  if (!OpenForOutput(StatusFileName)) {
    view.ShowMessage("The file could not be saved");
    return;
  }
  // The file is empty and closed now. Failures from here on are not reported: the poll that
  // follows treats an empty or short status file like any other and shows what it finds.
  const os::File file = OpenForOutput(StatusFileName);
  const bool written = file && file.WriteAll(text.data(), text.size());
  static_cast<void>(written);  // not reported, as said above
}

StatusFileAccess RealStatusFileAccess() { return {CanOpenForUpdate, OpenForInput}; }

PollResult PollStatusFile(SplashView& view) { return PollStatusFile(view, RealStatusFileAccess()); }

PollResult PollStatusFile(SplashView& view, const StatusFileAccess& access) {
  if (!access.probe(StatusFileName)) {
    view.SetTimerEnabled(false);
    return PollResult::StatusFileGone;
  }
  // The target may be deleting the file right now; read only if it is still there a moment later.
  if (!access.probe(StatusFileName)) return PollResult::KeepWaiting;
  // Only the first line's bound is read: a status file that is a device or holds one endless
  // line costs a tick no more than a long line does, and an unchanged one costs that every tick.
  InputFile in(access.openInput(StatusFileName), StatusFileReadBound);
  std::string line;
  ReadLine(in, line, StatusLineBound);
  view.SetCaption(line);
  return PollResult::KeepWaiting;
}

}  // namespace files
