// Windows only. Painting a form's pictures and labels into a device context.
#pragma once

#include <windows.h>

#include "platform/classes.h"

namespace platform {
class TForm;
}

namespace platform::win32 {

// Draws `area` (window coordinates) of the form into `dc`. Pictures go straight from their
// bitmaps to the window, the form's colour where none reaches; the band the labels cover is put
// together off screen (pictures, then text) and copied in whole, so a caption change never
// flickers. Labels must have settled their sizes (TForm::SettleControls) before. `first`: the
// window has shown nothing of the form yet.
void PaintForm(const TForm& form, HDC dc, const TRect& area, bool first);

}  // namespace platform::win32
