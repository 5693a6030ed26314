// Null backend only. The window behind a TForm: it keeps its bounds and what must be painted,
// and records the rest.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/classes.h"

namespace platform {
class TForm;
}

namespace platform::null {

class FormWindow : public platform::FormWindow {
 public:
  FormWindow(TForm& form, const std::string& title);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void Place(const TRect& bounds) override;
  void Map() override;
  void Unmap() override;
  void Invalidate(const TRect& area) override;
  void StepAsideFor(os::ProcessId program) override;

  // Paints every shown window's pending area, as a real loop does before it waits.
  static void PaintAll();

 private:
  void PaintPending();

  TForm& form_;
  TRect bounds_;
  TRect dirty_;
  bool mapped_ = false;
};

}  // namespace platform::null
