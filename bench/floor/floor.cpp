// The floor Lumivel's start-up is measured against: a program that does only what the first
// frame needs and what Lumivel must do besides, on libxcb and FreeType linked statically.
//
// In order: the picture file is mapped; the connection is made (one round trip); the atoms are
// asked for and, without waiting, the window is created at its final, centred place with the
// properties that need no atom of ours; the label is rasterised while the atoms' replies are on
// their way (the second and last round trip); the properties on our atoms go, the window is
// raised and mapped, and the picture goes in strips with the label already blended into its
// band. Only then are "waiting.tmp" written and "./Demo.exe" started; it ends when the file is
// deleted. Its window carries the properties Lumivel's does, with the same values, so that a
// window manager treats both alike and their screenshots can be compared byte for byte.
//
// No RandR (it centres on the root window), no BIG-REQUESTS (strips fit the setup's maximum
// request length), no keyboard extension, no resource database: none of them adds to the frame.
// It draws only on a 24-bit TrueColor screen with 32-bit pixels, as the bench's is.
//
// usage: bench_floor FONT_FILE [PICTURE.bmp]   (default: LumivelBackgroundPicture.bmp)
//   FONT_FILE: the file of fontconfig's match for Lumivel's label font, from
//              fc-match -f '%{file}' 'MS Sans Serif:pixelsize=11'
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

constexpr const char* StatusFile = "waiting.tmp";
constexpr const char* Text = "Loading . . .";
constexpr const char* Title = "Lumivel";
constexpr int PixelSize = 11;
constexpr int LabelLeft = 8, LabelFromBottom = 20;  // Lumivel's label: left 8, top at height - 20

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_floor: %s\n", what);
  std::exit(1);
}

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A 24-bit uncompressed bottom-up BMP, mapped; rows are converted as they are sent.
struct Bmp {
  const unsigned char* File = nullptr;
  std::size_t Offset = 0, Stride = 0;
  int Width = 0, Height = 0;

  void Open(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 54) Fail("cannot read the picture");
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) Fail("cannot map the picture");
    File = static_cast<const unsigned char*>(map);
    Offset = Le32(File + 10);
    Width = static_cast<std::int32_t>(Le32(File + 18));
    Height = static_cast<std::int32_t>(Le32(File + 22));
    Stride = (static_cast<std::size_t>(Width) * 3 + 3) & ~static_cast<std::size_t>(3);
    if (File[0] != 'B' || File[1] != 'M' || Width <= 0 || Height <= 0 || File[28] != 24 || Le32(File + 30) != 0 ||
        Offset + Stride * static_cast<std::size_t>(Height) > static_cast<std::size_t>(st.st_size))
      Fail("the picture is not a 24-bit uncompressed bottom-up BMP");
  }
  const unsigned char* Row(int y) const { return File + Offset + Stride * static_cast<std::size_t>(Height - 1 - y); }
};

// The label's coverage, one byte a pixel over the picture's width, for the rows it touches.
// Glyphs are added with saturation, as the server adds them into its mask before one blend.
struct Coverage {
  int Top = 0, Rows = 0, Width = 0;
  std::vector<std::uint8_t> Alpha;
  std::uint8_t At(int x, int y) const {
    return y < Top || y >= Top + Rows ? 0 : Alpha[static_cast<std::size_t>(y - Top) * Width + x];
  }
};

// The hinting, size and placement Xft gives the same font with fontconfig's defaults here: slight
// hinting (the light target), grey antialiasing, advances rounded to whole pixels, the baseline
// at the top plus the rounded ascender.
Coverage Rasterise(const char* fontFile, int width, int height) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile, 0, &face) != 0) Fail("cannot open the font");
  if (FT_Set_Char_Size(face, PixelSize << 6, PixelSize << 6, 0, 0) != 0) Fail("cannot size the font");
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  Coverage c;
  c.Width = width;
  c.Top = height - LabelFromBottom;
  c.Rows = ascent + descent;
  if (c.Top + c.Rows > height) c.Rows = height - c.Top;
  if (c.Rows <= 0 || c.Top < 0) return Coverage{};
  c.Alpha.assign(static_cast<std::size_t>(c.Rows) * width, 0);
  const int baseline = c.Top + ascent;
  int pen = LabelLeft;
  for (const char* p = Text; *p; ++p) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(*p));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
    const FT_Bitmap& b = slot->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      const int y = baseline - slot->bitmap_top + static_cast<int>(row);
      if (y < c.Top || y >= c.Top + c.Rows) continue;
      for (unsigned col = 0; col < b.width; ++col) {
        const int x = pen + slot->bitmap_left + static_cast<int>(col);
        if (x < 0 || x >= width) continue;
        std::uint8_t& a = c.Alpha[static_cast<std::size_t>(y - c.Top) * width + x];
        a = static_cast<std::uint8_t>(std::min(255, a + b.buffer[static_cast<std::ptrdiff_t>(row) * b.pitch + col]));
      }
    }
    pen += static_cast<int>((slot->advance.x + 32) >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return c;
}

// Black over a channel through coverage `a`, rounded as the server's 8-bit arithmetic does.
std::uint32_t Darken(std::uint32_t channel, std::uint32_t a) {
  const std::uint32_t t = channel * (255 - a) + 0x80;
  return ((t >> 8) + t) >> 8;
}

struct Splash {
  xcb_connection_t* X = nullptr;
  xcb_window_t Window = 0;
  xcb_gcontext_t Gc = 0;
  const Bmp* Picture = nullptr;
  const Coverage* Label = nullptr;
  int StripRows = 1;
  std::vector<std::uint32_t> Strip;
  std::uint32_t FirstPaint = 0;  // the sequence of the first strip

  // Rows [top, top + rows) of the picture with the label, as the server's 32-bit pixels.
  void Send(int top, int rows) {
    const int w = Picture->Width;
    for (int y0 = top; y0 < top + rows; y0 += StripRows) {
      const int n = std::min(StripRows, top + rows - y0);
      for (int y = y0; y < y0 + n; ++y) {
        const unsigned char* src = Picture->Row(y);
        std::uint32_t* dst = &Strip[static_cast<std::size_t>(y - y0) * w];
        for (int x = 0; x < w; ++x) {
          std::uint32_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
          if (const std::uint32_t a = Label->At(x, y)) {
            r = Darken(r, a);
            g = Darken(g, a);
            b = Darken(b, a);
          }
          dst[x] = r << 16 | g << 8 | b;
        }
      }
      const xcb_void_cookie_t sent =
          xcb_put_image(X, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, Gc, static_cast<std::uint16_t>(w),
                        static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y0), 0, 24,
                        static_cast<std::uint32_t>(n) * w * 4, reinterpret_cast<const std::uint8_t*>(Strip.data()));
      if (!FirstPaint) FirstPaint = sent.sequence;
    }
  }
};

void Property(xcb_connection_t* x, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, int format, std::uint32_t count,
              const void* data) {
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, w, name, type, static_cast<std::uint8_t>(format), count, data);
}

// The screen's 32-bit ZPixmap layout for depth 24, 0xRRGGBB in host order, or a refusal.
void CheckScreen(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) pixels32 = f.data->bits_per_pixel == 32;
  bool rgb = false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        rgb = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
              v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  if (screen->root_depth != 24 || !pixels32 || !rgb || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
    Fail("needs a 24-bit TrueColor screen with 32-bit little-endian pixels");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_floor FONT_FILE [PICTURE.bmp]\n");
    return 2;
  }
  Bmp picture;
  picture.Open(argc == 3 ? argv[2] : "LumivelBackgroundPicture.bmp");

  int screenNumber = 0;
  xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(x)) Fail("cannot connect to the X server");
  const xcb_setup_t* setup = xcb_get_setup(x);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  CheckScreen(setup, screen);

  static const char* const names[] = {"UTF8_STRING",      "_NET_WM_NAME",   "WM_PROTOCOLS",
                                      "WM_DELETE_WINDOW", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_PID",      "_NET_WM_USER_TIME",   "_MOTIF_WM_HINTS",
                                      "_NET_WM_STATE",    "_NET_WM_STATE_ABOVE"};
  constexpr int atomCount = sizeof names / sizeof names[0];
  xcb_intern_atom_cookie_t cookies[atomCount];
  for (int i = 0; i < atomCount; ++i)
    cookies[i] = xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);

  const int w = picture.Width, h = picture.Height;
  Splash splash;
  splash.X = x;
  splash.Window = xcb_generate_id(x);
  // No background, so the server fills nothing before the picture; the events Lumivel's window asks
  // for, so the server does for it what it does for Lumivel's.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                      XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(x, XCB_COPY_FROM_PARENT, splash.Window, screen->root,
                    static_cast<std::int16_t>((screen->width_in_pixels - w) / 2),
                    static_cast<std::int16_t>((screen->height_in_pixels - h) / 2), static_cast<std::uint16_t>(w),
                    static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK, values);
  Property(x, splash.Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, std::strlen(Title), Title);
  static const char wmClass[] = "lumivel\0Lumivel";
  Property(x, splash.Window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
  // WM_HINTS: input and initial state given; no keyboard, normal state.
  const std::uint32_t wmHints[9] = {1 | 2, 0, 1};
  Property(x, splash.Window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
  // WM_NORMAL_HINTS: the place and size given by user and program, the size fixed.
  const auto x0 = static_cast<std::uint32_t>((screen->width_in_pixels - w) / 2),
             y0 = static_cast<std::uint32_t>((screen->height_in_pixels - h) / 2);
  const std::uint32_t sizeHints[18] = {1 | 2 | 4 | 8 | 16 | 32,    x0, y0, std::uint32_t(w), std::uint32_t(h),
                                       std::uint32_t(w), std::uint32_t(h), std::uint32_t(w), std::uint32_t(h)};
  Property(x, splash.Window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
  splash.Gc = xcb_generate_id(x);
  xcb_create_gc(x, splash.Gc, splash.Window, 0, nullptr);
  xcb_flush(x);

  // While the server answers.
  const Coverage label = Rasterise(argv[1], w, h);
  splash.Picture = &picture;
  splash.Label = &label;
  const std::size_t maxBytes = static_cast<std::size_t>(setup->maximum_request_length) * 4;
  splash.StripRows = std::max(1, static_cast<int>((maxBytes - 24) / (static_cast<std::size_t>(w) * 4)));
  splash.StripRows = std::min(splash.StripRows, h);
  splash.Strip.resize(static_cast<std::size_t>(splash.StripRows) * w);

  xcb_atom_t atoms[atomCount];
  for (int i = 0; i < atomCount; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, cookies[i], nullptr);
    if (!reply) Fail("the server did not name an atom");
    atoms[i] = reply->atom;
    std::free(reply);
  }
  enum { Utf8, NetName, Protocols, Delete, Type, TypeNormal, Pid, UserTime, Motif, State, Above };
  Property(x, splash.Window, atoms[NetName], atoms[Utf8], 8, std::strlen(Title), Title);
  Property(x, splash.Window, atoms[Protocols], XCB_ATOM_ATOM, 32, 1, &atoms[Delete]);
  Property(x, splash.Window, atoms[Type], XCB_ATOM_ATOM, 32, 1, &atoms[TypeNormal]);
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid()), never = 0;
  Property(x, splash.Window, atoms[Pid], XCB_ATOM_CARDINAL, 32, 1, &pid);
  Property(x, splash.Window, atoms[UserTime], XCB_ATOM_CARDINAL, 32, 1, &never);
  const std::uint32_t motif[5] = {2, 0, 0, 0, 0};  // decorations given: none
  Property(x, splash.Window, atoms[Motif], atoms[Motif], 32, 5, motif);
  Property(x, splash.Window, atoms[State], XCB_ATOM_ATOM, 32, 1, &atoms[Above]);
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(x, splash.Window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_map_window(x, splash.Window);
  splash.Send(0, h);
  xcb_flush(x);

  // What Lumivel does besides: the status file, the target, and the wait for the file to go.
  const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notify < 0 || inotify_add_watch(notify, ".", IN_DELETE | IN_MOVED_FROM) < 0) Fail("cannot watch the folder");
  const int fd = open(StatusFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, Text, std::strlen(Text)) != static_cast<ssize_t>(std::strlen(Text))) Fail("cannot write the status file");
  close(fd);
  char target[] = "./Demo.exe";
  char* targetArgv[] = {target, nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, target, nullptr, nullptr, targetArgv, environ) != 0) Fail("cannot start ./Demo.exe");

  for (;;) {
    pollfd fds[2] = {{notify, POLLIN, 0}, {xcb_get_file_descriptor(x), POLLIN, 0}};
    poll(fds, 2, -1);
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == child) child = -1;
    char events[4096];
    while (read(notify, events, sizeof events) > 0) {
    }
    if (access(StatusFile, F_OK) != 0) return 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      // An Expose from before the first strip was sent is covered by the strips.
      if ((event->response_type & 0x7F) == XCB_EXPOSE && event->full_sequence >= splash.FirstPaint) {
        const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        splash.Send(e->y, std::min<int>(e->height, h - e->y));
        xcb_flush(x);
      }
      std::free(event);
    }
    if (xcb_connection_has_error(x)) return 1;
  }
}
