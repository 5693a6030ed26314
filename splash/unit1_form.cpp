// The splash window's form description: the values it is created with, before the start-up
// sequence adjusts them.
#include "files/status_file.h"
#include "splash/unit1.h"

namespace splash {

using namespace platform;

void TForm1::LoadFormDescription() {
  Caption = "Form1";  // never seen: the window has no caption bar
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  Position = poScreenCenter;
  Color = clBtnFace;
  // Designed at 96 pixels per inch, every size is scaled to the display's, the font's included:
  // 8 points, rasterised at the display's size.
  Font = TFont{"MS Sans Serif", ScaleValue(-11), clWindowText, ScaleValue(96)};
  SetLeft(ScaleValue(289));
  SetTop(ScaleValue(114));
  SetClientWidth(ScaleValue(167));
  SetClientHeight(ScaleValue(87));
  OnActivate = [this](TObject* sender) { FormActivate(sender); };

  Image1 = new TImage(this);
  Image1->SetLeft(0);
  Image1->SetTop(0);
  Image1->SetWidth(ScaleValue(161));
  Image1->SetHeight(ScaleValue(81));

  Label1 = new TLabel(this);
  Label1->SetLeft(ScaleValue(8));
  Label1->SetTop(ScaleValue(48));
  Label1->SetWidth(ScaleValue(56));
  Label1->SetHeight(ScaleValue(13));
  // Set after the bounds, so that the label sizes itself to the text once loaded.
  Label1->SetCaption("Loading . . .");
  Label1->Transparent = true;

  Timer1 = new TTimer(this);
  Timer1->SetInterval(files::PollInterval);
  Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };

  StatusWatch = new TFileWatch(this);
  StatusWatch->OnChange = [this](TObject*) { PollStatusFile(); };
}

}  // namespace splash
