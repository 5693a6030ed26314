// X11 only. Fonts that stand in for a label's font where it has no glyph for a character.
#include "platform/x11/fallback_fonts.h"

#include <map>
#include <memory>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/fonts.h"

namespace platform::x11 {
namespace {

// What fontconfig would pick after `font`, in its order of preference, and the ones of them
// opened so far.
class Fallbacks {
 public:
  explicit Fallbacks(XftFont* font) : font_(font) {}
  ~Fallbacks() {
    if (sorted_) FcFontSetDestroy(sorted_);
    if (request_) FcPatternDestroy(request_);
  }
  Fallbacks(const Fallbacks&) = delete;
  Fallbacks& operator=(const Fallbacks&) = delete;

  XftFont* For(FcChar32 c) {
    auto known = chosen_.find(c);
    if (known != chosen_.end()) return known->second;
    XftFont* found = Find(c);
    // One answer per character: text that repeats a character, as labels do, asks once.
    chosen_.emplace(c, found);
    return found;
  }

 private:
  XftFont* Find(FcChar32 c) {
    Display* display = Connection();
    for (auto& [index, open] : opened_)
      if (open && XftCharExists(display, open, c)) return open;
    if (!Sort()) return font_;
    for (int i = 0; i < sorted_->nfont; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, c))
        continue;
      auto open = opened_.find(i);
      if (open == opened_.end()) {
        // The request's size and rendering settings, with the fallback's file and face.
        FcPattern* pattern = FcFontRenderPrepare(nullptr, request_, sorted_->fonts[i]);
        XftFont* opened = pattern ? XftFontOpenPattern(display, pattern) : nullptr;
        if (!opened && pattern) FcPatternDestroy(pattern);
        open = opened_.emplace(i, opened).first;
      }
      if (open->second) return open->second;
    }
    return font_;
  }

  bool Sort() {
    if (sorted_ || triedSort_) return sorted_ != nullptr;
    triedSort_ = true;
    if (!FontconfigAvailable()) return false;
    // The family and size the font was asked for, through the same substitutions: the
    // fallbacks a desktop configures for that family come first.
    FcChar8* family = nullptr;
    double size = 0;
    request_ = FcPatternCreate();
    if (FcPatternGetString(font_->pattern, FC_FAMILY, 0, &family) == FcResultMatch)
      FcPatternAddString(request_, FC_FAMILY, family);
    if (FcPatternGetDouble(font_->pattern, FC_PIXEL_SIZE, 0, &size) == FcResultMatch)
      FcPatternAddDouble(request_, FC_PIXEL_SIZE, size);
    Display* display = Connection();
    FcConfigSubstitute(nullptr, request_, FcMatchPattern);
    XftDefaultSubstitute(display, DefaultScreen(display), request_);
    FcResult result;
    sorted_ = FcFontSort(nullptr, request_, FcTrue, nullptr, &result);
    return sorted_ != nullptr;
  }

  XftFont* font_;
  FcPattern* request_ = nullptr;
  FcFontSet* sorted_ = nullptr;
  bool triedSort_ = false;
  std::map<int, XftFont*> opened_;
  std::map<FcChar32, XftFont*> chosen_;
};

}  // namespace

XftFont* FontForChar(XftFont* font, FcChar32 c) {
  if (XftCharIndex(Connection(), font, c) != 0) return font;
  // Kept to the end of the process, like the fonts themselves.
  static auto* const all = new std::map<XftFont*, std::unique_ptr<Fallbacks>>;
  auto& fallbacks = (*all)[font];
  if (!fallbacks) fallbacks = std::make_unique<Fallbacks>(font);
  return fallbacks->For(c);
}

}  // namespace platform::x11
