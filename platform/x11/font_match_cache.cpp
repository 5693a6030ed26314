// X11 only. The kept font matches: one small text file, read whole at start, rewritten whole with
// a rename when a new match is kept.
//
//   lumivel font matches 2
//   environment <hash of fontconfig's version and the variables it and FreeType read>
//   file <modification time in ns, -1 if absent> <path>   one per configuration file and font folder
//   match <display hash> <pixel size> <family> <fontconfig's text of the match>   tab-separated
//   glyphs <display hash> <pixel size> <family> <the glyphs of a label drawn in it>   after its match
#include "platform/x11/font_match_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "os/file.h"

namespace platform::x11 {
namespace {

constexpr const char* Header = "lumivel font matches 2";
// A file of matches is a few KiB; anything far larger is not one of ours.
constexpr std::size_t MaxFileSize = 1 << 20;

struct Match {
  std::string Display;
  int PixelSize;
  std::string Family, Pattern;
  std::string Glyphs;  // as ClientFont::KeptGlyphs gave them, or none
};

struct Kept {
  bool Loaded = false;
  std::vector<std::string> Files;  // the "file" lines as read, written back unchanged
  std::vector<Match> Matches;
};

Kept& Cache() {
  // Never destroyed: a label's font may still be being made from it on a helper thread at exit.
  static Kept* const kept = new Kept;
  return *kept;
}

std::uint64_t Hash(const std::string& text, std::uint64_t hash = 1469598103934665603ull) {
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// What decides fontconfig's configuration and its choices besides its files: its version, where
// it looks for its files, and the languages it prefers; and how FreeType renders the glyphs kept.
std::string EnvironmentHash() {
  std::string all = std::to_string(FcGetVersion());
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "FC_LANG", "LC_ALL", "LC_CTYPE",
                           "LANG", "FREETYPE_PROPERTIES"}) {
    const char* value = std::getenv(name);
    all += '\n';
    all += name;
    if (value) all += '=' + std::string(value);
  }
  return Hex(Hash(all));
}

std::string Folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/lumivel";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/lumivel";
  return {};
}

std::string FilePath() {
  const std::string folder = Folder();
  return folder.empty() ? std::string() : folder + "/font-matches";
}

bool ModificationTime(const std::string& path, long long& nanoseconds) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  nanoseconds = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

std::string FileLine(const std::string& path) {
  long long time = 0;
  if (!ModificationTime(path, time)) time = -1;  // absent then: it must still be absent
  return "file " + std::to_string(time) + " " + path;
}

// Whether the file or folder of a "file" line still has the time it had, or is still absent.
bool Unchanged(const std::string& line) {
  const char* const time = line.c_str() + 5;
  char* end = nullptr;
  errno = 0;
  const long long then = std::strtoll(time, &end, 10);
  if (errno != 0 || end == time || *end != ' ' || end[1] == '\0') return false;
  long long now = -1;
  if (!ModificationTime(end + 1, now)) now = -1;
  return now == then;
}

bool ReadAll(const std::string& path, std::string& text) {
  // Only a plain file of ours: not a link, and not a FIFO that would wait for a writer.
  const os::File file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!file || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > MaxFileSize)
    return false;
  text.resize(static_cast<std::size_t>(st.st_size));
  return file.ReadAt(0, text.data(), text.size()) == os::File::ReadAtResult::Complete;
}

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

// The files and folders fontconfig's configuration was read from (it names conf.d folders
// themselves, so a file added to one is seen), the places of a user's own configuration, which the
// system's includes where they exist (so one made since is seen too), and the font folders it
// scanned.
std::vector<std::string> ConfigurationFiles() {
  std::set<std::string> paths;
  const auto add = [&paths](FcStrList* list) {
    if (!list) return;
    while (FcChar8* path = FcStrListNext(list)) paths.insert(reinterpret_cast<const char*>(path));
    FcStrListDone(list);
  };
  add(FcConfigGetConfigFiles(nullptr));
  add(FcConfigGetFontDirs(nullptr));
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string user;
  if (config && config[0] == '/')
    user = config;
  else if (home && home[0] == '/')
    user = std::string(home) + "/.config";
  if (!user.empty()) {
    paths.insert(user + "/fontconfig/fonts.conf");
    paths.insert(user + "/fontconfig/conf.d");
  }
  if (home && home[0] == '/') {
    paths.insert(std::string(home) + "/.fonts.conf");
    paths.insert(std::string(home) + "/.fonts.conf.d");
  }
  std::vector<std::string> lines;
  for (const std::string& path : paths)
    if (path.find('\n') == std::string::npos) lines.push_back(FileLine(path));
  return lines;
}

void Write(const Kept& kept) {
  const std::string folder = Folder();
  if (folder.empty()) return;
  // Private: what fonts a user has is nobody else's business.
  const std::string parent = folder.substr(0, folder.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string text = std::string(Header) + "\nenvironment " + EnvironmentHash() + "\n";
  for (const std::string& line : kept.Files) text += line + "\n";
  for (const Match& match : kept.Matches) {
    const std::string key = match.Display + "\t" + std::to_string(match.PixelSize) + "\t" + match.Family + "\t";
    text += "match\t" + key + match.Pattern + "\n";
    if (!match.Glyphs.empty()) text += "glyphs\t" + key + match.Glyphs + "\n";
  }
  const std::string path = FilePath();
  const std::string temporary = path + "." + std::to_string(getpid());
  os::File file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file) return;
  const bool ok = file.WriteAll(text.data(), text.size());
  file.Close();
  // Replaced in one step: a splash starting meanwhile reads the old matches or the new ones; one
  // cut short by a failure it could not see is refused when read.
  if (!ok || !os::RenameOnto(temporary, path)) unlink(temporary.c_str());
}

// The kept match for `family` at `pixelSize` made under the display whose key is `here`.
Match* KeptMatch(Kept& kept, const std::string& here, const std::string& family, int pixelSize) {
  if (!kept.Loaded) return nullptr;
  for (Match& match : kept.Matches)
    if (match.Display == here && match.PixelSize == pixelSize && match.Family == family) return &match;
  return nullptr;
}

}  // namespace

// What Xft takes from the display for a match: its resources (Xft.dpi, antialiasing, hinting,
// subpixel order) and the screen's size in pixels and millimetres, which give the resolution
// where no Xft.dpi is set.
std::string DisplayKey(Display* display) {
  const int screen = DefaultScreen(display);
  const char* resources = XResourceManagerString(display);
  std::string all = resources ? resources : "";
  for (const int value : {DisplayWidth(display, screen), DisplayHeight(display, screen), DisplayWidthMM(display, screen),
                          DisplayHeightMM(display, screen), DefaultDepth(display, screen)})
    all += ' ' + std::to_string(value);
  return Hex(Hash(all));
}

bool LoadFontMatches() {
  Kept& kept = Cache();
  kept = {};
  const std::string path = FilePath();
  std::string text;
  if (path.empty() || !ReadAll(path, text)) return false;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // cut short
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines[0] != Header || lines[1] != "environment " + EnvironmentHash()) return false;
  std::vector<std::string> files;
  std::vector<Match> matches;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind("file ", 0) == 0) {
      if (!Unchanged(line)) return false;
      files.push_back(line);
      continue;
    }
    const std::vector<std::string> fields = Fields(line, '\t');
    if (fields.size() != 5) return false;
    const int size = std::atoi(fields[2].c_str());
    if (size <= 0) return false;
    if (fields[0] == "match") {
      matches.push_back({fields[1], size, fields[3], fields[4], {}});
      continue;
    }
    // Glyphs belong to the match just before them, and come once.
    if (fields[0] != "glyphs" || matches.empty() || fields[4].empty()) return false;
    Match& match = matches.back();
    if (match.Display != fields[1] || match.PixelSize != size || match.Family != fields[3] || !match.Glyphs.empty())
      return false;
    match.Glyphs = fields[4];
  }
  // A configuration with no files at all is not one fontconfig would make.
  if (files.empty() || matches.empty()) return false;
  kept.Loaded = true;
  kept.Files = std::move(files);
  kept.Matches = std::move(matches);
  return true;
}

FcPattern* FindFontMatch(Display* display, const std::string& family, int pixelSize) {
  const Match* match = KeptMatch(Cache(), DisplayKey(display), family, pixelSize);
  return match ? FcNameParse(reinterpret_cast<const FcChar8*>(match->Pattern.c_str())) : nullptr;
}

bool ParseCharacterRanges(const std::string& text, CharacterRanges& ranges) {
  ranges.clear();
  const char* at = text.c_str();
  const char* const end = at + text.size();
  const auto number = [&](FcChar32& value) {
    const auto [rest, error] = std::from_chars(at, end, value, 16);
    if (error != std::errc() || rest == at) return false;
    at = rest;
    return true;
  };
  while (at < end) {
    FcChar32 first = 0, last = 0;
    if (!number(first)) break;
    last = first;
    if (at < end && *at == '-') {
      ++at;
      if (!number(last)) break;
    }
    if (last < first || (!ranges.empty() && first <= ranges.back().second)) break;
    ranges.emplace_back(first, last);
    if (at == end) return true;
    if (*at != ' ') break;
    ++at;
  }
  ranges.clear();
  return false;
}

FcPattern* FindFontMatchForDrawing(const std::string& here, const std::string& family, int pixelSize,
                                   CharacterRanges& characters, std::string& glyphs) {
  characters.clear();
  glyphs.clear();
  const Match* match = KeptMatch(Cache(), here, family, pixelSize);
  if (!match) return nullptr;
  // The character set is one element of the text, up to the next one; no value of it holds a colon.
  static const std::string Key = ":charset=";
  const std::size_t start = match->Pattern.find(Key);
  if (start == std::string::npos) return nullptr;
  const std::size_t end = std::min(match->Pattern.find(':', start + Key.size()), match->Pattern.size());
  if (!ParseCharacterRanges(match->Pattern.substr(start + Key.size(), end - start - Key.size()), characters))
    return nullptr;
  const std::string rest = match->Pattern.substr(0, start) + match->Pattern.substr(end);
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(rest.c_str()));
  if (pattern)
    glyphs = match->Glyphs;
  else
    characters.clear();
  return pattern;
}

void KeepGlyphs(const std::string& display, const std::string& family, int pixelSize, const std::string& glyphs) {
  Match* match = KeptMatch(Cache(), display, family, pixelSize);
  if (!match || match->Glyphs == glyphs || glyphs.find_first_of("\t\n") != std::string::npos) return;
  match->Glyphs = glyphs;
  Write(Cache());
}

void KeepFontMatch(Display* display, const std::string& family, int pixelSize, FcPattern* match) {
  if (FilePath().empty() || family.find_first_of("\t\n") != std::string::npos) return;
  FcChar8* unparsed = FcNameUnparse(match);
  if (!unparsed) return;
  const std::string pattern = reinterpret_cast<const char*>(unparsed);
  std::free(unparsed);
  // Text that does not read back as the same font, drawn the same way, is not kept. The text
  // keeps six digits of a real number, so the point size and resolution, which Xft does not use
  // once the pixel size is known, may come back rounded.
  if (pattern.find_first_of("\t\n") != std::string::npos) return;
  FcPattern* again = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  FcObjectSet* drawing = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_PIXEL_SIZE, FC_ASPECT, FC_MATRIX,
                                          FC_ANTIALIAS, FC_RGBA, FC_LCD_FILTER, FC_HINTING, FC_HINT_STYLE,
                                          FC_AUTOHINT, FC_EMBOLDEN, FC_VERTICAL_LAYOUT, FC_GLOBAL_ADVANCE,
                                          FC_SPACING, FC_MINSPACE, FC_CHAR_WIDTH, FC_CHARSET, nullptr);
  const bool same = again && drawing && FcPatternEqualSubset(again, match, drawing);
  if (drawing) FcObjectSetDestroy(drawing);
  if (again) FcPatternDestroy(again);
  if (!same) return;
  Kept& kept = Cache();
  // Matches made under another configuration are dropped with it.
  const std::vector<std::string> files = ConfigurationFiles();
  if (!kept.Loaded || kept.Files != files) kept = {true, files, {}};
  const std::string here = DisplayKey(display);
  for (auto it = kept.Matches.begin(); it != kept.Matches.end();)
    it = it->Display == here && it->PixelSize == pixelSize && it->Family == family ? kept.Matches.erase(it) : it + 1;
  kept.Matches.push_back({here, pixelSize, family, pattern, {}});
  Write(kept);
}

}  // namespace platform::x11
