// The baseline Lumivel is measured against: about the least an Xlib + Xft program can do to show
// the same picture with the same label, centred on the screen. Without options it then only
// repaints on Expose until killed. With --poll it also runs Lumivel's 100 ms tick on "waiting.tmp" (two probes, one
// line read, the label redrawn when the line changes, exit 0 when the file is gone), so idle cost
// and reaction times have something to be compared with.
//
// usage: bench_minimal_splash [--poll] [picture.bmp]   (default: LumivelBackgroundPicture.bmp)
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr const char* StatusFile = "waiting.tmp";
constexpr const char* FirstText = "Loading . . .";
constexpr double TickMs = 100;

// The picture file, mapped: rows are converted to the server's 24-bit ZPixmap layout as they are
// sent, so no picture-sized buffer is ever allocated; on a large picture the first-touch page
// faults of one cost more than all the drawing. 24-bit, uncompressed, bottom-up only: that is
// all the bench pictures are.
class Bmp {
 public:
  bool Open(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    void* map = fstat(fd, &st) == 0 && st.st_size >= 54
                    ? mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (map == MAP_FAILED) return false;
    file_ = static_cast<const unsigned char*>(map);
    offset_ = Le32(&file_[10]);
    Width = static_cast<std::int32_t>(Le32(&file_[18]));
    Height = static_cast<std::int32_t>(Le32(&file_[22]));
    stride_ = (static_cast<std::size_t>(Width) * 3 + 3) & ~static_cast<std::size_t>(3);
    return file_[0] == 'B' && file_[1] == 'M' && Width > 0 && Height > 0 && file_[28] == 24 &&
           Le32(&file_[30]) == 0 && offset_ + stride_ * static_cast<std::size_t>(Height) <= static_cast<std::size_t>(st.st_size);
  }

  // Row y counted from the top, as 0x00RRGGBB words.
  void Row(int y, std::uint32_t* dst) const {
    const unsigned char* row = &file_[offset_ + stride_ * static_cast<std::size_t>(Height - 1 - y)];
    for (int x = 0; x < Width; ++x) dst[x] = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
  }

  int Width = 0, Height = 0;

 private:
  static std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }

  const unsigned char* file_ = nullptr;
  std::size_t offset_ = 0, stride_ = 0;
};

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Lumivel's probe: open for update, look at it, close.
bool CanOpenForUpdate() {
  const int fd = open(StatusFile, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool ok = fstat(fd, &st) == 0;
  close(fd);
  return ok;
}

std::string ReadFirstLine() {
  char buffer[256];
  const int fd = open(StatusFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  std::string line(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  return line.substr(0, line.find_first_of("\r\n"));
}

// The picture goes straight to the window on Expose, in strips. A background pixmap would let the
// server repaint by itself, but the server then allocates and fills a picture-sized pixmap before
// anything shows: at 4000x3000 that was four times slower to the first full frame on Xvfb.
class Splash {
 public:
  Splash(Display* display, const Bmp& bmp)
      : display_(display),
        bmp_(bmp),
        stripRows_(std::max(1, StripPixels / bmp.Width)),
        strip_(static_cast<std::size_t>(bmp.Width) * stripRows_) {
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    const auto width = static_cast<unsigned>(bmp_.Width), height = static_cast<unsigned>(bmp_.Height);
    // Override-redirect: borderless and placed where asked, with or without a window manager.
    // No background: the server would only clear what the picture covers at once.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask;
    window_ = XCreateWindow(display_, root, (DisplayWidth(display_, screen) - bmp_.Width) / 2,
                            (DisplayHeight(display_, screen) - bmp_.Height) / 2, width, height, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixmap | CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display_, window_);
    XFlush(display_);  // the server maps while the font is being opened here

    image_ = XCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, 0,
                          reinterpret_cast<char*>(strip_.data()), width, static_cast<unsigned>(stripRows_), 32, 0);
    image_->byte_order = LSBFirst;  // the words were built in host order; Xlib swaps if the server differs
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    font_ = XftFontOpen(display_, screen, XFT_FAMILY, XftTypeString, "MS Sans Serif", XFT_PIXEL_SIZE,
                        XftTypeDouble, 11.0, nullptr);
    draw_ = XftDrawCreate(display_, window_, DefaultVisual(display_, screen), DefaultColormap(display_, screen));
    XRenderColor black{0, 0, 0, 0xFFFF};
    XftColorAllocValue(display_, DefaultVisual(display_, screen), DefaultColormap(display_, screen), &black, &black_);
    labelTop_ = bmp_.Height - 20;
    labelRows_ = std::min(font_->ascent + font_->descent, bmp_.Height - labelTop_);
    shown_ = FirstText;
  }

  void Repaint(int top, int rows) {
    // Text drawn over its own anti-aliased edges would darken them: the label's rows are redrawn
    // whole from the picture before the text goes on again.
    if (top < labelTop_ + labelRows_ && top + rows > labelTop_) {
      const int end = std::max(top + rows, labelTop_ + labelRows_);
      top = std::min(top, labelTop_);
      Upload(top, end - top);
      DrawText(shown_);
    } else {
      Upload(top, rows);
    }
    XFlush(display_);
  }

  void SetText(const std::string& text) {
    if (text == shown_) return;
    Upload(labelTop_, labelRows_);
    DrawText(text);
    XFlush(display_);
  }

 private:
  // Strips of 256 KB: each one a single request, and the buffer stays small whatever the picture.
  static constexpr int StripPixels = 65536;

  void Upload(int top, int rows) {
    for (int y = top; y < top + rows; y += stripRows_) {
      const int n = std::min(stripRows_, top + rows - y);
      for (int i = 0; i < n; ++i) bmp_.Row(y + i, &strip_[static_cast<std::size_t>(i) * bmp_.Width]);
      XPutImage(display_, window_, gc_, image_, 0, 0, 0, y, static_cast<unsigned>(bmp_.Width), static_cast<unsigned>(n));
    }
  }

  void DrawText(const std::string& text) {
    XftDrawStringUtf8(draw_, &black_, font_, 8, labelTop_ + font_->ascent,
                      reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
    shown_ = text;
  }

  Display* display_;
  const Bmp& bmp_;
  const int stripRows_;
  std::vector<std::uint32_t> strip_;
  Window window_ = None;
  XImage* image_ = nullptr;
  GC gc_ = nullptr;
  XftFont* font_ = nullptr;
  XftDraw* draw_ = nullptr;
  XftColor black_{};
  int labelTop_ = 0, labelRows_ = 0;
  std::string shown_;
};

void HandleEvents(Display* display, Splash& splash) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose) splash.Repaint(event.xexpose.y, event.xexpose.height);
  }
}

// Events that Xlib already read into its queue (during the font's round trips, say) never make the
// connection readable again: the queue is emptied before every wait, and callers loop.
void WaitForEvents(Display* display, Splash& splash, int timeoutMs) {
  HandleEvents(display, splash);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, timeoutMs);
}

// An Xlib event loop with a 100 ms tick, as Lumivel's: wait on the connection until the tick.
[[noreturn]] void PollStatusFile(Display* display, Splash& splash) {
  double due = NowMs() + TickMs;
  for (;;) {
    const double left = due - NowMs();
    WaitForEvents(display, splash, left > 0 ? static_cast<int>(left + 0.999) : 0);
    const double now = NowMs();
    if (now < due) continue;
    due = now - due > TickMs ? now + TickMs : due + TickMs;
    if (!CanOpenForUpdate()) _exit(0);
    if (!CanOpenForUpdate()) continue;  // being deleted right now: leave the label as it is
    splash.SetText(ReadFirstLine());
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool polling = false;
  const char* path = "LumivelBackgroundPicture.bmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--poll") == 0)
      polling = true;
    else
      path = argv[i];
  }
  Bmp bmp;
  if (!bmp.Open(path)) {
    std::fprintf(stderr, "%s: not a readable 24-bit bottom-up BMP\n", path);
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  if (DefaultDepth(display, DefaultScreen(display)) != 24 || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    std::fprintf(stderr, "needs a 24-bit TrueColor screen\n");
    return 1;
  }
  Splash splash(display, bmp);
  if (polling) PollStatusFile(display, splash);
  for (;;) WaitForEvents(display, splash, -1);
}
