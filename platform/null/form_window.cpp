// Null backend only. A form's window as a record: placing, showing and painting it.
#include "platform/null/form_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/form.h"
#include "platform/null/form_paint.h"
#include "platform/null/recorder.h"

namespace platform::null {
namespace {

// This list holds every live window, in creation order, so that PaintAll can reach them all.
std::vector<FormWindow*>& Windows() {
  static std::vector<FormWindow*> windows;
  return windows;
}

}  // namespace

FormWindow::FormWindow(TForm& form, const std::string& title) : form_(form) {
  Record("window \"" + title + "\"");
  Windows().push_back(this);
}

// Leaving the list here keeps PaintAll from reaching a destroyed window.
FormWindow::~FormWindow() { Windows().erase(std::remove(Windows().begin(), Windows().end(), this), Windows().end()); }

void FormWindow::Place(const TRect& bounds) {
  bounds_ = bounds;
  Record("place " + std::to_string(bounds.Left) + " " + std::to_string(bounds.Top) + " " +
         std::to_string(bounds.Width) + " " + std::to_string(bounds.Height));
}

void FormWindow::StepAsideFor(os::ProcessId program) { Record("step aside for " + std::to_string(program)); }

// A window with empty bounds is never mapped; a form first shown at zero size stays unmapped until
// it is shown again with a size.
void FormWindow::Map() {
  if (bounds_.Empty() || mapped_) return;
  mapped_ = true;
  Record("map");
}

void FormWindow::Unmap() {
  if (!mapped_) return;
  mapped_ = false;
  Record("unmap");
}

// The pending area is in window coordinates and clipped to the window's size: with bounds 10 20
// 100 50, invalidating 90 40 30 30 adds 90 40 10 10.
void FormWindow::Invalidate(const TRect& area) {
  dirty_ = Union(dirty_, Intersection(area, {0, 0, bounds_.Width, bounds_.Height}));
}

void FormWindow::PaintAll() {
  // Painting never creates or destroys a window.
  for (FormWindow* window : Windows()) window->PaintPending();
}

void FormWindow::PaintPending() {
  if (!mapped_) return;
  // The controls settle first, so the area a label's new size moves joins the pending area. The
  // area is then taken and cleared before PaintForm runs.
  Invalidate(form_.SettleControls());
  const TRect area = std::exchange(dirty_, TRect{});
  if (!area.Empty()) PaintForm(form_, area);
}

}  // namespace platform::null
