// X11 only. Text measuring and drawing: with Xft, or for a label, where it can, with glyphs drawn
// here (client_font.h).
#include "platform/x11/fonts.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <utility>
#include <vector>

#include "platform/x11/colours.h"
#include "platform/x11/fallback_fonts.h"
#include "platform/x11/font_match_cache.h"
#include "platform/x11/visual_order.h"
#include "platform/x11/connection.h"

namespace platform::x11 {
namespace {

// Decodes one character; ToDisplayText guarantees well-formed UTF-8, so no check is needed.
FcChar32 NextChar(const std::string& utf8, std::size_t& i) {
  FcChar32 c = 0;
  const int n = FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(utf8.data() + i), &c,
                             static_cast<int>(utf8.size() - i));
  i += n > 0 ? n : 1;
  // A tab is white space in a one-line label, not a glyph of its own.
  return c == '\t' ? ' ' : c;
}

int GlyphAdvance(XftFont* font, FcChar32 c) {
  Display* display = Connection();
  const FT_UInt glyph = XftCharIndex(display, font, c);
  XGlyphInfo info;
  XftGlyphExtents(display, font, &glyph, 1, &info);
  return info.xOff;
}

// The characters of bytes [begin, end) in the order they are drawn, each with the byte offset it
// came from.
struct DrawnText {
  std::vector<FcChar32> chars;
  std::vector<std::size_t> offsets;
};

DrawnText Drawn(const std::string& utf8, std::size_t begin, std::size_t end) {
  std::vector<FcChar32> logical;
  std::vector<std::size_t> logicalOffsets;
  for (std::size_t i = begin; i < end;) {
    logicalOffsets.push_back(i);
    logical.push_back(NextChar(utf8, i));
  }
  DrawnText text;
  std::vector<std::size_t> order;
  text.chars = VisualOrder(logical, &order);
  text.offsets.reserve(order.size());
  for (const std::size_t at : order) text.offsets.push_back(logicalOffsets[at]);
  return text;
}

XColor ToXColor(TColor color) {
  XColor x{};
  x.red = static_cast<unsigned short>(((color >> 16) & 0xFF) * 257);
  x.green = static_cast<unsigned short>(((color >> 8) & 0xFF) * 257);
  x.blue = static_cast<unsigned short>((color & 0xFF) * 257);
  return x;
}

// Fontconfig's start, which reads every configuration file and font cache, on a thread of its
// own while the picture loads. Shared with that thread, which may outlive its waiters.
struct FontconfigStart {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false, finished = false;
  bool reading = false;  // the kept matches, on a helper thread (PrepareFonts)
  bool putOff = false;   // until first needed: the kept matches serve the first text
  bool refused = false;  // too little memory to start it
};

// Fontconfig does not survive running out of memory while it reads its configuration: it
// crashes. It starts only when this much more can still be had, about what that read takes.
constexpr std::size_t FontconfigMemory = 24 << 20;

bool MemoryToSpare() {
  void* const probe = mmap(nullptr, FontconfigMemory, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, FontconfigMemory);
  return true;
}

// Run once, on whichever thread starts fontconfig.
void StartFontconfig(FontconfigStart& start) {
  const bool refused = !MemoryToSpare();
  if (!refused) FcInit();
  std::lock_guard<std::mutex> lock(start.mutex);
  start.refused = refused;
  start.finished = true;
  start.done.notify_all();
}

FontconfigStart& Fontconfig() {
  static FontconfigStart* const start = new FontconfigStart;  // never freed: the thread may run on
  return *start;
}

// Waits until the kept matches have been read, if they are being read: only then may they be
// looked at or changed.
void WaitForKeptMatches() {
  FontconfigStart& start = Fontconfig();
  std::unique_lock<std::mutex> lock(start.mutex);
  start.done.wait(lock, [&] { return !start.reading; });
}

// Starts fontconfig where its start was put off, then waits for it. Throws std::bad_alloc when it
// could not be started for want of memory: no text can then be measured or drawn.
void WaitForFontconfig() {
  FontconfigStart& start = Fontconfig();
  bool startHere = false;
  {
    std::unique_lock<std::mutex> lock(start.mutex);
    start.done.wait(lock, [&] { return !start.reading; });
    if (!start.started) start.started = startHere = true;
  }
  if (startHere) StartFontconfig(start);
  std::unique_lock<std::mutex> lock(start.mutex);
  start.done.wait(lock, [&] { return start.finished; });
  if (start.refused) throw std::bad_alloc();
}

// Where fontconfig has no font at all, text is still drawn: every X server has core fonts, and
// "fixed" among them. Its Unicode encoding reaches most scripts; any other encoding it has shows
// at least Latin. Opened once; null only when the server has no such font.
XFontStruct* CoreFont(Display* display) {
  static XFontStruct* const font = [display] {
    for (const char* name : {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1",
                             "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
                             "-*-fixed-medium-r-*--*-*-*-*-*-*-iso10646-1", "fixed"})
      if (XFontStruct* found = XLoadQueryFont(display, name)) return found;
    return static_cast<XFontStruct*>(nullptr);
  }();
  return font;
}

// The core font's two bytes for `c`: row and column in a font of rows (the Unicode one), a byte
// of its own in one of a single row; a question mark where the font's encoding cannot reach.
XChar2b CoreChar(const XFontStruct* font, FcChar32 c) {
  const FcChar32 last = font->max_byte1 > 0 ? 0xFFFF : 0xFF;
  if (c > last) c = '?';
  return {static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF)};
}

int CoreAdvance(XFontStruct* font, FcChar32 c) {
  XChar2b glyph = CoreChar(font, c);
  return XTextWidth16(font, &glyph, 1);
}

// The labels' fonts drawn here, by family and pixel size; null where one cannot be. One may be
// being made on a helper thread (PrepareLabelFont): while it is, only that thread touches the
// table, FreeType and the kept matches, and whoever needs any of them waits (WaitForLabelFont).
struct LabelFonts {
  std::mutex mutex;
  std::condition_variable done;
  bool making = false;
  std::map<std::pair<std::string, int>, std::unique_ptr<ClientFont>> made;
};

LabelFonts& Labels() {
  static LabelFonts* const labels = new LabelFonts;  // a helper may outlive main's return
  return *labels;
}

void WaitForLabelFont() {
  LabelFonts& labels = Labels();
  std::unique_lock<std::mutex> lock(labels.mutex);
  labels.done.wait(lock, [&] { return !labels.making; });
}

// The font a label draws in here, from the match kept for the display `display`, with the glyphs
// of `chars` loaded; null without a kept match or where it is no font drawn here.
std::unique_ptr<ClientFont> ClientFontFromKept(const std::string& display, const std::pair<std::string, int>& key,
                                               const std::vector<FcChar32>& chars) {
  WaitForKeptMatches();
  CharacterRanges characters;
  std::string glyphs;
  FcPattern* kept = FindFontMatchForDrawing(display, key.first, key.second, characters, glyphs);
  if (!kept) return nullptr;
  std::unique_ptr<ClientFont> client = ClientFont::Open(kept, std::move(characters), glyphs);
  FcPatternDestroy(kept);
  if (client)
    for (const FcChar32 c : chars) client->Draws(c);
  return client;
}

// Fontconfig's font for the family and size; null where fontconfig has no font at all. A match
// kept from an earlier start under the same configuration opens without fontconfig's start.
XftFont* OpenXft(const TFont& font) {
  static std::map<std::pair<std::string, int>, XftFont*> opened;
  Display* display = Connection();
  const auto key = std::make_pair(font.Name, font.PixelSize());
  auto found = opened.find(key);
  if (found != opened.end()) return found->second;
  WaitForKeptMatches();
  if (FcPattern* kept = FindFontMatch(display, font.Name, font.PixelSize())) {
    // The font takes the pattern; a font file gone since is looked for afresh.
    if (XftFont* result = XftFontOpenPattern(display, kept)) {
      opened.emplace(key, result);
      return result;
    }
    FcPatternDestroy(kept);
  }
  WaitForFontconfig();
  // Without a family of that name, fontconfig's own substitutes apply, ending in the default sans.
  XftFont* result = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
                                font.Name.c_str(), XFT_PIXEL_SIZE, XftTypeDouble,
                                static_cast<double>(font.PixelSize()), nullptr);
  if (result) KeepFontMatch(display, font.Name, font.PixelSize(), result->pattern);
  opened.emplace(key, result);
  return result;
}

}  // namespace

void PrepareFonts() {
  FontconfigStart& start = Fontconfig();
  {
    std::lock_guard<std::mutex> lock(start.mutex);
    if (start.started || start.putOff || start.reading) return;
    start.reading = true;
  }
  // The kept matches are checked against every file and folder fontconfig read, which after a
  // reboot is a read from the disk for most of them: milliseconds that the window need not wait
  // for, so they are read on a helper thread, which goes on to start fontconfig if they are stale.
  const auto prepare = [&start] {
    // With the matches of the last start still good, nothing waits for fontconfig's start: it is
    // put off until something needs it (a character the label's font lacks, a font not kept).
    const bool kept = LoadFontMatches();
    {
      std::lock_guard<std::mutex> lock(start.mutex);
      start.reading = false;
      start.putOff = kept;
      start.started = !kept;
      start.done.notify_all();
    }
    if (!kept) StartFontconfig(start);
  };
  // Without a thread to be had, all of it is done here, before anything else.
  if (!StartHelperThread(prepare)) prepare();
}

bool FontsReady() {
  FontconfigStart& start = Fontconfig();
  std::lock_guard<std::mutex> lock(start.mutex);
  return !start.reading && (start.putOff || !start.started || start.finished);
}

bool FontconfigAvailable() {
  try {
    WaitForFontconfig();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

TextFont FontFor(const TFont& font) {
  Display* display = Connection();
  if (!display) return {};
  WaitForLabelFont();
  if (XftFont* xft = OpenXft(font)) return {xft, nullptr};
  return {nullptr, CoreFont(display)};
}

void PrepareLabelFont(const TFont& font, const DisplayText& text) {
  Display* display = Connection();
  if (!display) return;
  LabelFonts& labels = Labels();
  const auto key = std::make_pair(font.Name, font.PixelSize());
  {
    std::lock_guard<std::mutex> lock(labels.mutex);
    if (labels.making || labels.made.count(key)) return;
    labels.making = true;
  }
  const auto finish = [&labels](const std::pair<std::string, int>& key, std::unique_ptr<ClientFont> client) {
    std::lock_guard<std::mutex> lock(labels.mutex);
    // Without a kept match the font is left for LabelFontFor, which asks Xft.
    if (client) labels.made.emplace(key, std::move(client));
    labels.making = false;
    labels.done.notify_all();
  };
  // Xlib is asked here, on the thread that owns the display; the helper asks only FreeType.
  std::string here = DisplayKey(display);
  std::vector<FcChar32> chars = Drawn(text.Utf8, 0, text.Utf8.size()).chars;
  const bool started = StartHelperThread([finish, here = std::move(here), key, chars = std::move(chars)] {
    std::unique_ptr<ClientFont> client;
    try {
      client = ClientFontFromKept(here, key, chars);
    } catch (const std::exception&) {
      // Nothing is lost: LabelFontFor makes the font itself, where what failed is reported.
      client.reset();
    }
    finish(key, std::move(client));
  });
  if (!started) finish(key, nullptr);
}

TextFont LabelFontFor(const TFont& font, const DisplayText& text) {
  Display* display = Connection();
  if (!display) return {};
  WaitForLabelFont();
  auto& made = Labels().made;
  const auto key = std::make_pair(font.Name, font.PixelSize());
  auto found = made.find(key);
  if (found == made.end()) {
    // The kept match serves without Xft; without one, Xft's own match is made (and kept).
    std::unique_ptr<ClientFont> client = ClientFontFromKept(DisplayKey(display), key, {});
    if (!client) {
      if (XftFont* xft = OpenXft(font)) client = ClientFont::Open(xft->pattern);
    }
    found = made.emplace(key, std::move(client)).first;
  }
  if (ClientFont* client = found->second.get()) {
    const DrawnText drawn = Drawn(text.Utf8, 0, text.Utf8.size());
    if (std::all_of(drawn.chars.begin(), drawn.chars.end(), [client](FcChar32 c) { return client->Draws(c); }))
      return {nullptr, nullptr, client};
  }
  return FontFor(font);
}

void KeepLabelGlyphs() {
  Display* display = Connection();
  if (!display) return;
  WaitForLabelFont();
  WaitForKeptMatches();
  std::string here;
  for (const auto& [key, client] : Labels().made) {
    if (!client || !client->HasNewGlyphs()) continue;
    if (here.empty()) here = DisplayKey(display);
    KeepGlyphs(here, key.first, key.second, client->KeptGlyphs());
    client->GlyphsKept();
  }
}

TextExtent MeasureText(const TFont& font, const DisplayText& text) {
  const TextFont found = LabelFontFor(font, text);
  if (!found) return {0, font.PixelSize()};
  return {Advance(found, text.Utf8, 0, text.Utf8.size()), found.Ascent() + found.Descent()};
}

int Advance(const TextFont& font, const std::string& utf8, std::size_t begin, std::size_t end) {
  int width = 0;
  for (const FcChar32 c : Drawn(utf8, begin, end).chars) {
    if (font.Client) {
      width += font.Client->Advance(c);
    } else {
      width += font.Xft ? GlyphAdvance(FontForChar(font.Xft, c), c) : CoreAdvance(font.Core, c);
    }
  }
  return width;
}

void DrawLineHere(const PixelBand& band, const TRect& clip, ClientFont& font, TColor color, int x, int y,
                  const DisplayText& text, int right) {
  // As DrawLine: glyphs up to the first that starts at or past `right`, the underline beneath the
  // marked character, one pixel below the baseline.
  const DrawnText drawn = Drawn(text.Utf8, 0, text.Utf8.size());
  std::vector<FcChar32> shown;
  int pen = x;
  int underlineX = 0, underlineWidth = 0;
  for (std::size_t i = 0; i < drawn.chars.size() && pen < right; ++i) {
    const int advance = font.Advance(drawn.chars[i]);
    if (drawn.offsets[i] == text.UnderlineBegin) {
      underlineX = pen;
      underlineWidth = advance;
    }
    shown.push_back(drawn.chars[i]);
    pen += advance;
  }
  const int baseline = y + font.Ascent();
  font.Draw(band, clip, x, baseline, shown, color);
  if (underlineWidth <= 0) return;
  const TRect line = Intersection(Intersection({underlineX, baseline + 1, underlineWidth, 1}, clip), band.Area);
  if (line.Empty()) return;
  std::fill_n(band.Pixels + static_cast<std::size_t>(line.Top - band.Area.Top) * band.Stride + (line.Left - band.Area.Left),
              line.Width, 0xFF000000 | color);
}

void DrawLine(const TextTarget& target, const TextFont& font, TColor color, int x, int y, const DisplayText& text,
              int right) {
  // Cut where the glyphs leave the visible area: this bounds the work, and keeps every
  // coordinate within the 16 bits that the server's requests carry. Right-to-left text is
  // reordered over the whole line first, since its first characters are drawn at the right.
  if (!font || font.Client) return;  // a font drawn here is drawn by DrawLineHere
  const DrawnText drawn = Drawn(text.Utf8, 0, text.Utf8.size());
  struct Run {
    XftFont* font;  // null for the core font
    int x;
    std::size_t begin, end;  // in drawn.chars
  };
  std::vector<Run> runs;
  int pen = x;
  int underlineX = 0, underlineWidth = 0;
  for (std::size_t i = 0; i < drawn.chars.size() && pen < right; ++i) {
    XftFont* glyphs = font.Xft ? FontForChar(font.Xft, drawn.chars[i]) : nullptr;
    const int advance = glyphs ? GlyphAdvance(glyphs, drawn.chars[i]) : CoreAdvance(font.Core, drawn.chars[i]);
    if (drawn.offsets[i] == text.UnderlineBegin) {
      underlineX = pen;
      underlineWidth = advance;
    }
    if (runs.empty() || runs.back().font != glyphs) runs.push_back({glyphs, pen, i, i});
    runs.back().end = i + 1;
    pen += advance;
  }
  Display* display = Connection();
  // Every run sits on the label font's baseline, whatever font draws it.
  const int baseline = y + font.Ascent();
  if (!font.Xft) {
    std::vector<XChar2b> chars;
    for (const Run& run : runs)
      for (std::size_t i = run.begin; i < run.end; ++i) chars.push_back(CoreChar(font.Core, drawn.chars[i]));
    XSetForeground(display, target.Gc, PixelOf(display, color));
    XSetFont(display, target.Gc, font.Core->fid);
    XDrawString16(display, target.Target, target.Gc, x, baseline, chars.data(), static_cast<int>(chars.size()));
    if (underlineWidth > 0) XFillRectangle(display, target.Target, target.Gc, underlineX, baseline + 1, underlineWidth, 1);
    return;
  }
  if (!target.Draw) return;
  XRenderColor render{};
  const XColor c = ToXColor(color);
  render.red = c.red;
  render.green = c.green;
  render.blue = c.blue;
  render.alpha = 0xFFFF;
  XftColor xft;
  const WindowVisual& visual = WindowVisualOf(display);
  XftColorAllocValue(display, visual.Kind, visual.Map, &render, &xft);
  for (const Run& run : runs)
    XftDrawString32(target.Draw, &xft, run.font, run.x, baseline, drawn.chars.data() + run.begin,
                    static_cast<int>(run.end - run.begin));
  if (underlineWidth > 0) XftDrawRect(target.Draw, &xft, underlineX, baseline + 1, underlineWidth, 1);
  XftColorFree(display, visual.Kind, visual.Map, &xft);
}

}  // namespace platform::x11
