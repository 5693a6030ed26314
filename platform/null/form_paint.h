// Null backend only. Painting a form: each piece recorded instead of drawn.
#pragma once

#include "platform/classes.h"

namespace platform {
class TForm;
}

namespace platform::null {

// Records what painting `area` of the form draws: outside the labels' band, the pictures (and
// the form's colour where none reaches); in it, the pictures and then each label's text.
void PaintForm(const TForm& form, const TRect& area);

}  // namespace platform::null
