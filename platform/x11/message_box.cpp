// X11 only. A small dialog window with wrapped text and one OK button, run in its own loop.
#include "platform/x11/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/caption_text.h"
#include "platform/form.h"
#include "platform/x11/colours.h"
#include "platform/x11/connection.h"
#include "platform/x11/fonts.h"
#include "platform/x11/message_loop.h"
#include "platform/x11/screens.h"

namespace platform::x11 {

using backend::MessageIcon;

namespace {

constexpr TColor StopRed = 0xD0312D;
constexpr TColor ButtonFace = 0xE1E1E1;
constexpr TColor FocusFrame = 0x0078D7;

// The box's sizes in pixels at 96 pixels per inch, and its font, both scaled to the display's as
// a form is.
struct Layout {
  explicit Layout(double scale)
      : Margin(Scaled(16, scale)),
        IconSize(Scaled(32, scale)),
        IconGap(Scaled(12, scale)),
        MaxTextWidth(Scaled(480, scale)),
        MinTextWidth(Scaled(120, scale)),
        ButtonWidth(Scaled(75, scale)),
        ButtonHeight(Scaled(23, scale)),
        CrossWidth(Scaled(3, scale)),
        CrossInset(Scaled(10, scale)) {
    Font.Height = Scaled(Font.Height, scale);
  }
  static int Scaled(int designed, double scale) { return static_cast<int>(std::lround(designed * scale)); }

  int Margin, IconSize, IconGap, MaxTextWidth, MinTextWidth, ButtonWidth, ButtonHeight, CrossWidth, CrossInset;
  TFont Font;
};

const Layout& BoxLayout(Display* display) {
  static const Layout layout(std::max(1.0, PixelsPerInch(display) / 96));
  return layout;
}

// Whether bytes [begin, end) are wider than `maxWidth`, measuring no further than needed: a word
// may be a whole 100,000-byte path.
bool Wider(const TextFont& font, const std::string& utf8, std::size_t begin, std::size_t end, int maxWidth) {
  constexpr std::size_t Step = 64;
  int width = 0;
  for (std::size_t at = begin; at < end;) {
    std::size_t next = std::min(end, at + Step);
    while (next < end && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
    width += Advance(font, utf8, at, next);
    if (width > maxWidth) return true;
    at = next;
  }
  return false;
}

// Ends `line` with an ellipsis, dropping characters from its end until both fit in `maxWidth`.
void EndWithEllipsis(const TextFont& font, std::string& line, int maxWidth) {
  static const std::string Ellipsis = "\xE2\x80\xA6";
  while (!line.empty()) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (Advance(font, line + Ellipsis, 0, line.size() + Ellipsis.size()) <= maxWidth) break;
    std::size_t cut = line.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.erase(cut);
  }
  line += Ellipsis;
}

// Breaks at line feeds, then between words, then inside a word that is wider than a line alone.
// At most `maxLines` lines: when the text goes on past them, the last one ends with an ellipsis,
// so that a box never grows past the screen and its OK button stays in reach.
std::vector<DisplayText> WrapLines(const TextFont& font, const std::string& utf8, int maxWidth, std::size_t maxLines) {
  std::vector<DisplayText> lines;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    if (lines.size() == maxLines) {
      EndWithEllipsis(font, lines.back().Utf8, maxWidth);
      return lines;
    }
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::size_t lineStart = start;
    while (true) {
      // Extend word by word while it fits.
      std::size_t cut = lineStart, probe = lineStart;
      while (probe < end) {
        std::size_t wordEnd = utf8.find(' ', probe);
        if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
        if (Wider(font, utf8, lineStart, wordEnd, maxWidth)) break;
        cut = wordEnd;
        probe = wordEnd + 1;
      }
      if (cut == lineStart && lineStart < end) {
        // A single word too wide for a line: take as many whole characters as fit, at least one.
        std::size_t i = lineStart;
        do {
          std::size_t next = i + 1;
          while (next < end && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
          if (i > lineStart && Wider(font, utf8, lineStart, next, maxWidth)) break;
          i = next;
        } while (i < end);
        cut = i;
      }
      DisplayText line;
      line.Utf8 = utf8.substr(lineStart, cut - lineStart);
      lines.push_back(line);
      lineStart = cut;
      while (lineStart < end && utf8[lineStart] == ' ') ++lineStart;
      if (lineStart >= end) break;
      if (lines.size() == maxLines) {
        EndWithEllipsis(font, lines.back().Utf8, maxWidth);
        return lines;
      }
    }
    start = end + 1;
  }
  return lines;
}

class MessageBox : public EventTarget {
 public:
  MessageBox(Display* display, const std::string& title, const std::string& text, MessageIcon icon)
      : display_(display), icon_(icon), layout_(BoxLayout(display)), font_(FontFor(layout_.Font)) {
    const auto& [Margin, IconSize, IconGap, MaxTextWidth, MinTextWidth, ButtonWidth, ButtonHeight, CrossWidth,
                 CrossInset, Font] = layout_;
    const DisplayText shown = ToDisplayText(text, Accelerators::Literal);
    lineHeight_ = font_.Ascent() + font_.Descent() + 2;
    // The whole box fits on the primary screen, however long the text: on a small screen the
    // lines get narrower, and lines past its height are left out.
    screen_ = PrimaryScreenBounds(display_);
    const int iconWidth = icon_ == MessageIcon::Stop ? IconSize + IconGap : 0;
    const int maxTextWidth = std::max(MinTextWidth / 2, std::min(MaxTextWidth, screen_.Width - 2 * Margin - iconWidth));
    const int roomForText = screen_.Height - 3 * Margin - ButtonHeight;
    const std::size_t maxLines = static_cast<std::size_t>(std::max(1, roomForText / lineHeight_));
    lines_ = WrapLines(font_, shown.Utf8, maxTextWidth, maxLines);
    int textWidth = MinTextWidth;
    for (const DisplayText& line : lines_)
      textWidth = std::max(textWidth, Advance(font_, line.Utf8, 0, line.Utf8.size()));
    const int iconSpace = icon_ == MessageIcon::Stop ? IconSize + IconGap : 0;
    const int textHeight = std::max(static_cast<int>(lines_.size()) * lineHeight_,
                                    icon_ == MessageIcon::Stop ? IconSize : 0);
    width_ = Margin + iconSpace + textWidth + Margin;
    height_ = Margin + textHeight + Margin + ButtonHeight + Margin;
    button_ = {(width_ - ButtonWidth) / 2, height_ - Margin - ButtonHeight, ButtonWidth, ButtonHeight};
    textLeft_ = Margin + iconSpace;
    CreateWindow(title, shown.Utf8);
  }

  ~MessageBox() override {
    Unregister(window_);
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    XFlush(display_);
  }

  void Run() {
    XMapRaised(display_, window_);
    RunUntil([this] { return answered_; }, false);
  }

  void HandleEvent(const XEvent& event) override {
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) dirty_ = true;
        break;
      case MapNotify:
        TakeFocus();
        break;
      case KeyPress: {
        const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
        if (key == XK_Return || key == XK_KP_Enter || key == XK_space || key == XK_Escape)
          answered_ = true;
        break;
      }
      case ButtonPress:
        pressedOnButton_ = event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y);
        break;
      case ButtonRelease:
        if (pressedOnButton_ && OnButton(event.xbutton.x, event.xbutton.y)) answered_ = true;
        pressedOnButton_ = false;
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == GetAtoms().WM_DELETE_WINDOW) answered_ = true;
        break;
      default:
        break;
    }
  }

  void PaintPending() override {
    if (!dirty_) return;
    dirty_ = false;
    Paint();
  }

 private:
  void CreateWindow(const std::string& title, const std::string& utf8Text) {
    const int screen = DefaultScreen(display_);
    const TRect place = CentreOn(screen_, width_, height_);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = PixelOf(display_, clBtnFace);
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            StructureNotifyMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    SetVisualAttributes(display_, attributes, mask);
    const WindowVisual& visual = WindowVisualOf(display_);
    window_ = XCreateWindow(display_, RootWindow(display_, screen), place.Left, place.Top, width_,
                            height_, 0, visual.Depth, InputOutput, visual.Kind, mask, &attributes);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    const Atoms& atoms = GetAtoms();
    SetTopLevelProperties(window_, title.c_str(), atoms._NET_WM_WINDOW_TYPE_DIALOG);
    // What the box says, readable by accessibility and test tools without reading pixels.
    SetTextProperty(window_, atoms._LUMIVEL_MESSAGE_TEXT, utf8Text.c_str());
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    hints.x = place.Left;
    hints.y = place.Top;
    hints.width = hints.min_width = hints.max_width = width_;
    hints.height = hints.min_height = hints.max_height = height_;
    XSetWMNormalHints(display_, window_, &hints);
    Register(window_, this);
  }

  // Toolkits leave focus to the window manager; without one a box would never get the keyboard.
  // A refusal (the window is not viewable yet under a reparenting manager) is harmless: the
  // manager focuses new dialogs itself.
  void TakeFocus() {
    XSync(display_, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    XSetErrorHandler(previous);
  }

  bool OnButton(int x, int y) const {
    return x >= button_.Left && x < button_.Left + button_.Width && y >= button_.Top &&
           y < button_.Top + button_.Height;
  }

  void Paint() {
    const WindowVisual& visual = WindowVisualOf(display_);
    Pixmap canvas = XCreatePixmap(display_, window_, width_, height_, visual.Depth);
    XSetForeground(display_, gc_, PixelOf(display_, clBtnFace));
    XFillRectangle(display_, canvas, gc_, 0, 0, width_, height_);
    if (icon_ == MessageIcon::Stop) PaintStopSign(canvas, layout_.Margin, layout_.Margin);
    XftDraw* draw = XftDrawCreate(display_, canvas, visual.Kind, visual.Map);
    int y = layout_.Margin;
    for (const DisplayText& line : lines_) {
      DrawLine({draw, canvas, gc_}, font_, clWindowText, textLeft_, y, line, width_);
      y += lineHeight_;
    }
    // The OK button, with the focus frame of the default button.
    XSetForeground(display_, gc_, PixelOf(display_, ButtonFace));
    XFillRectangle(display_, canvas, gc_, button_.Left, button_.Top, button_.Width, button_.Height);
    XSetForeground(display_, gc_, PixelOf(display_, FocusFrame));
    XDrawRectangle(display_, canvas, gc_, button_.Left, button_.Top, button_.Width - 1, button_.Height - 1);
    DisplayText ok;
    ok.Utf8 = "OK";
    const int okWidth = Advance(font_, ok.Utf8, 0, ok.Utf8.size());
    DrawLine({draw, canvas, gc_}, font_, clWindowText, button_.Left + (button_.Width - okWidth) / 2,
             button_.Top + (button_.Height - (font_.Ascent() + font_.Descent())) / 2, ok, width_);
    if (draw) XftDrawDestroy(draw);
    XCopyArea(display_, canvas, window_, gc_, 0, 0, width_, height_, 0, 0);
    XFreePixmap(display_, canvas);
  }

  // A red disc with a white cross, the usual sign of an error.
  void PaintStopSign(Drawable target, int x, int y) {
    const int size = layout_.IconSize;
    XSetForeground(display_, gc_, PixelOf(display_, StopRed));
    XFillArc(display_, target, gc_, x, y, size, size, 0, 360 * 64);
    XSetForeground(display_, gc_, PixelOf(display_, clWhite));
    XSetLineAttributes(display_, gc_, layout_.CrossWidth, LineSolid, CapRound, JoinRound);
    const int inset = layout_.CrossInset;
    XDrawLine(display_, target, gc_, x + inset, y + inset, x + size - inset, y + size - inset);
    XDrawLine(display_, target, gc_, x + size - inset, y + inset, x + inset, y + size - inset);
    XSetLineAttributes(display_, gc_, 0, LineSolid, CapButt, JoinMiter);
  }

  Display* display_;
  MessageIcon icon_;
  const Layout& layout_;
  TextFont font_;
  std::vector<DisplayText> lines_;
  int lineHeight_ = 0, width_ = 0, height_ = 0, textLeft_ = 0;
  TRect screen_;
  TRect button_;
  Window window_ = None;
  GC gc_ = nullptr;
  bool dirty_ = false, answered_ = false, pressedOnButton_ = false;
};

}  // namespace
}  // namespace platform::x11

namespace platform::x11 {

void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) {
  Display* display = Connection();
  if (!display || !FontFor(BoxLayout(display).Font)) {
    const DisplayText shown = ToDisplayText(text, Accelerators::Literal);
    std::fprintf(stderr, "%s\n", shown.Utf8.c_str());
    return;
  }
  MessageBox box(display, title, text, icon);
  box.Run();
}

}  // namespace platform::x11
