/*
 * Turns label text with markup into measurements and styled runs. For measuring, Parse reduces the
 * string to glyphs with an advance and a size, LayOut places them on lines, and TextGenerator
 * reads off the widest line, the summed height or the line count. RichText walks the string
 * separately in Strip and Runs, but shares MatchTag and the noparse helpers with Parse, so they
 * agree on what counts as a tag. The installed measures are shared by the whole program, while
 * each Text caches its own preferred width.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// The character itself is not kept, as layout needs only its room and whether a line can break
// there. Parse never sets space and newline together.
struct Glyph {
  float advance = 0.0f;
  float size = 0.0f;
  bool space = false;
  bool newline = false;
};

// Tags the label interprets; anything else is shown as typed.
bool KnownTag(std::string_view name) {
  // Entries must be lower case, because MatchTag lowers the name before looking it up. Being
  // listed is enough to hide a tag; those without a branch in Parse or Runs, such as material,
  // change neither the size nor the style.
  static const char* kTags[] = {"b", "i", "u", "s", "color", "size", "sprite", "alpha", "material", "quad",
                                "font", "mark", "link", "sup", "sub", "voffset", "noparse", "cspace"};
  for (const char* t : kTags)
    if (name == t) return true;
  return false;
}

// Reads "<...>" at text[i]; on a known tag returns its end (past '>').
std::size_t MatchTag(std::string_view text, std::size_t i, std::string& name, std::string& value) {
  std::size_t end = text.find('>', i + 1);
  // Zero means no tag and cannot be mistaken for a real end, which lies at least two past i.
  if (end == std::string_view::npos) return 0;
  std::string_view body = text.substr(i + 1, end - i - 1);
  bool closing = !body.empty() && body[0] == '/';
  if (closing) body.remove_prefix(1);
  // The name stops at the first '=' or blank: size=20 gives the name size and the value 20, while
  // sprite name="x" gives sprite and name="x".
  std::size_t stop = body.find_first_of("= ");
  name = std::string(body.substr(0, stop));
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (!KnownTag(name)) return 0;
  value = stop == std::string_view::npos ? std::string() : std::string(body.substr(stop + 1));
  // The slash goes back on after the lookup, so that callers can tell a closer from an opener by
  // name alone.
  if (closing) name = "/" + name;
  return end + 1;
}

// Must stay lower case: LiteralStop lowers only the text's characters before comparing.
constexpr std::string_view kLiteralClose = "</noparse>";

// Where the "</noparse>" closing a literal stretch that starts at `from`
// begins; the text's end when it is never closed.
std::size_t LiteralStop(std::string_view text, std::size_t from) {
  // The bound keeps text[i + k] inside the text for every k. The '<' is tested first, so the inner
  // loop starts at 1.
  for (std::size_t i = from; i + kLiteralClose.size() <= text.size(); ++i) {
    if (text[i] != '<') continue;
    bool same = true;
    for (std::size_t k = 1; k < kLiteralClose.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(text[i + k])) == kLiteralClose[k];
    if (same) return i;
  }
  return text.size();
}

// Past the literal stretch whose closer starts at `stop`.
std::size_t PastLiteral(std::string_view text, std::size_t stop) {
  // For a stretch that is never closed, stop is already the text's end, and adding the closer's
  // length would pass it.
  return std::min(text.size(), stop + kLiteralClose.size());
}

// Decodes one UTF-8 code point; malformed bytes count as one unit each.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the number of bytes that follow: 110 means one, 1110 two and
  // 11110 three. Anything else above 0x7F, such as a stray continuation byte, gives -1.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // A sequence cut off by the end of the text is malformed too. The added 1 keeps a plain ASCII
  // last byte from failing this test.
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes.
  std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh and a
    // normal character there is not lost.
    if ((n & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 and then to 0x20AC.
    cp = (cp << 6) | (n & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::vector<Glyph> Parse(std::string_view text, const TextGenerationSettings& s) {
  std::vector<Glyph> out;
  // The bottom entry is the label's own size. The closing size tag never pops it, so sizes.back()
  // is always valid.
  std::vector<float> sizes{static_cast<float>(s.fontSize)};
  std::size_t i = 0;
  std::size_t literalStop = std::string_view::npos;
  while (i < text.size()) {
    // Jumps over the closer once the literal text before it has been emitted. Decoding cannot step
    // past this point, because '<' is never a continuation byte. An unclosed stretch has its stop
    // at the text's end, where the loop finishes first.
    if (i == literalStop) {
      i = PastLiteral(text, literalStop);
      literalStop = std::string_view::npos;
      continue;
    }
    if (s.richText && literalStop == std::string_view::npos && text[i] == '<') {
      std::string name, value;
      std::size_t end = MatchTag(text, i, name, value);
      if (end) {
        if (name == "noparse") {
          literalStop = LiteralStop(text, end);
        } else if (name == "size") {
          float v = std::strtof(value.c_str(), nullptr);
          // A value with no positive number repeats the current size instead of being skipped, so
          // that its closing tag pops this entry and not an outer one.
          sizes.push_back(v > 0.0f ? v : sizes.back());
        } else if (name == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else if (name == "sprite") {
          // At size 20 a sprite advances 20. It is neither blank nor newline, so it wraps as part
          // of the word it touches.
          out.push_back({TextGenerator::kSpriteAdvance * sizes.back(), sizes.back(), false, false});
        }
        i = end;
        continue;
      }
    }
    std::uint32_t cp = DecodeUtf8(text, i);
    Glyph g;
    g.size = sizes.back();
    if (cp == '\n') {
      g.newline = true;
    } else {
      g.space = cp == ' ' || cp == '\t';
      // At size 20 a character advances 10, or 20 from 0x10000 upward, where it takes two UTF-16
      // units.
      g.advance = TextGenerator::kAdvancePerUnit * g.size * (cp >= 0x10000 ? 2.0f : 1.0f);
    }
    out.push_back(g);
  }
  return out;
}

struct Line {
  float width = 0.0f;
  float maxSize = 0.0f;
};

std::vector<Line> LayOut(const std::vector<Glyph>& glyphs, float width, bool wrap, float baseSize) {
  // Starting with one line keeps lines.back() valid and means that even no glyphs give one line.
  std::vector<Line> lines(1);
  auto place = [&](const Glyph& g) {
    lines.back().width += g.advance;
    lines.back().maxSize = std::max(lines.back().maxSize, g.size);
  };
  std::size_t i = 0;
  while (i < glyphs.size()) {
    const Glyph& g = glyphs[i];
    if (g.newline) {
      // An empty line takes its height from the newline's size; a line that already holds glyphs
      // keeps their largest.
      if (lines.back().maxSize == 0.0f) lines.back().maxSize = g.size;
      lines.emplace_back();
      ++i;
      continue;
    }
    if (g.space) {
      // Blanks at a wrap point are dropped; elsewhere they take room.
      if (!(wrap && lines.back().width + g.advance > width && lines.back().width > 0.0f)) place(g);
      ++i;
      continue;
    }
    std::size_t j = i;
    float wordWidth = 0.0f;
    while (j < glyphs.size() && !glyphs[j].space && !glyphs[j].newline) wordWidth += glyphs[j++].advance;
    // Moves the whole word down when it does not fit: at width 50, a line at 35 and a word of 20
    // make 55. An empty line is never left behind, so an overlong word starts where it is.
    if (wrap && lines.back().width > 0.0f && lines.back().width + wordWidth > width) lines.emplace_back();
    for (std::size_t k = i; k < j; ++k) {
      // Splits a word wider than the line: at width 25, glyphs of 10 go two to a line. The check
      // for a used line lets one glyph through even when the box is narrower than it.
      if (wrap && lines.back().width > 0.0f && lines.back().width + glyphs[k].advance > width) lines.emplace_back();
      place(glyphs[k]);
    }
    i = j;
  }
  // Lines that received no glyph, such as the one after a trailing newline, still need a height.
  for (auto& l : lines)
    if (l.maxSize == 0.0f) l.maxSize = baseSize;
  return lines;
}

}  // namespace

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
  auto lines = LayOut(Parse(text, settings), 0.0f, false, static_cast<float>(settings.fontSize));
  float w = 0.0f;
  for (auto& l : lines) w = std::max(w, l.width);
  return w;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
  // Needed because LayOut reports one line even for an empty text.
  if (text.empty()) return 0.0f;
  // A width of zero or less turns wrapping off; otherwise a box without a width would put each
  // visible character on its own line.
  bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0.0f;
  auto lines = LayOut(Parse(text, settings), settings.generationExtents.x, wrap, static_cast<float>(settings.fontSize));
  float h = 0.0f;
  // Two lines at size 20 with spacing 1 come to 2 x 20 x 1.2 = 48.
  for (auto& l : lines) h += l.maxSize * kLineHeight * settings.lineSpacing;
  return h;
}

namespace {
// A local static is built on first use, so a measure can be installed during static
// initialisation. Until then the function is empty and tests false, which selects the fixed
// metric.
TextGenerator::HeightMeasure& InstalledHeightMeasure() {
  static TextGenerator::HeightMeasure measure;
  return measure;
}
TextGenerator::WidthMeasure& InstalledWidthMeasure() {
  static TextGenerator::WidthMeasure measure;
  return measure;
}
}  // namespace

// Passing an empty function removes the installed measure and brings back the fixed metric.
void TextGenerator::SetWidthMeasure(WidthMeasure measure) { InstalledWidthMeasure() = std::move(measure); }

float TextGenerator::MeasureWidth(std::string_view text, const TextGenerationSettings& settings) {
  const WidthMeasure& measure = InstalledWidthMeasure();
  return measure ? measure(text, settings) : GetPreferredWidth(text, settings);
}

void TextGenerator::SetHeightMeasure(HeightMeasure measure) { InstalledHeightMeasure() = std::move(measure); }

float TextGenerator::MeasureHeight(std::string_view text, const TextGenerationSettings& settings) {
  const HeightMeasure& measure = InstalledHeightMeasure();
  return measure ? measure(text, settings) : GetPreferredHeight(text, settings);
}

int TextGenerator::GetLineCount(std::string_view text, const TextGenerationSettings& settings) {
  if (text.empty()) return 0;
  // Keep this rule the same as in GetPreferredHeight, or the count and the height would describe
  // different layouts.
  bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && settings.generationExtents.x > 0.0f;
  return static_cast<int>(
      LayOut(Parse(text, settings), settings.generationExtents.x, wrap, static_cast<float>(settings.fontSize)).size());
}

std::string RichText::Strip(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      std::string name, value;
      std::size_t end = MatchTag(text, i, name, value);
      if (end && name == "noparse") {
        // Literal content is copied without looking for tags, so markup shown as typed also
        // survives stripping.
        const std::size_t stop = LiteralStop(text, end);
        out.append(text.substr(end, stop - end));
        i = PastLiteral(text, stop);
        continue;
      }
      if (end) {
        i = end;
        continue;
      }
    }
    // A '<' that starts no known tag ends up here and is kept. Copying byte by byte leaves UTF-8
    // sequences intact.
    out.push_back(text[i++]);
  }
  return out;
}

std::string RichText::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only '<' needs wrapping, since a tag can start nowhere else; a '>' alone is plain text.
    if (c == '<') out += "<noparse><</noparse>";
    else out.push_back(c);
  }
  return out;
}

namespace {
// Reads a tag value with or without quotes: "name", 'name', name.
std::string Unquote(std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  // The size check keeps a single quote character from serving as both its own opener and closer.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// `<sprite name="x" tint=1>` or `<sprite="x">`: the named attribute's value.
std::string Attribute(std::string_view body, std::string_view key) {
  std::size_t at = body.find(std::string(key) + "=");
  if (at == std::string_view::npos) return {};
  std::string_view rest = body.substr(at + key.size() + 1);
  if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
    std::size_t close = rest.find(rest.front(), 1);
    // The opening quote sits at 0, so the length is close - 1: with "x" tint=1, close is 2 and one
    // character is taken. Without a closing quote the rest is taken.
    return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(rest.substr(0, rest.find(' ')));
}
}  // namespace

std::vector<RichTextRun> RichText::Runs(std::string_view text, float fontSize, FontStyle style, bool richText) {
  // Bold and italic are counters so that nested tags end only with their last closer; colours,
  // sizes and alphas are stacks so that a closer restores the outer value.
  struct State {
    float size;
    int bold = 0, italic = 0;
    std::vector<Color> colors{};
    std::vector<float> sizes{};
    std::vector<float> alphas{};
  } st{fontSize};
  if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) st.bold = 1;
  if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) st.italic = 1;
  std::vector<RichTextRun> runs;
  auto current = [&] {
    RichTextRun r;
    r.size = st.sizes.empty() ? fontSize : st.sizes.back();
    r.bold = st.bold > 0;
    r.italic = st.italic > 0;
    r.hasColor = !st.colors.empty();
    if (r.hasColor) r.color = st.colors.back();
    r.alpha = st.alphas.empty() ? 1.0f : st.alphas.back();
    return r;
  };
  auto append = [&](std::string_view piece) {
    RichTextRun r = current();
    RichTextRun* last = runs.empty() ? nullptr : &runs.back();
    // Joins text to the previous run when the style is equal, so a tag without effect does not
    // split it. A sprite run is never extended.
    if (last && last->sprite.empty() && last->size == r.size && last->bold == r.bold && last->italic == r.italic &&
        last->hasColor == r.hasColor && last->color == r.color && last->alpha == r.alpha) {
      last->text.append(piece);
    } else {
      r.text = std::string(piece);
      runs.push_back(std::move(r));
    }
  };
  // i scans ahead while plain marks where text not yet emitted begins. With richText off the loop
  // is skipped and the tail goes out as one run; empty text gives no runs.
  std::size_t i = 0, plain = 0;
  while (richText && i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    std::string name, value;
    std::size_t end = MatchTag(text, i, name, value);
    if (!end) {
      ++i;
      continue;
    }
    // Pending text must go out before the tag changes the state, or it would take on the new
    // style.
    if (i > plain) append(text.substr(plain, i - plain));
    if (name == "noparse") {
      const std::size_t stop = LiteralStop(text, end);
      if (stop > end) append(text.substr(end, stop - end));
      i = plain = PastLiteral(text, stop);
      continue;
    }
    if (name == "b") ++st.bold;
    else if (name == "/b") st.bold = std::max(0, st.bold - 1);
    else if (name == "i") ++st.italic;
    else if (name == "/i") st.italic = std::max(0, st.italic - 1);
    else if (name == "color") {
      auto c = ColorUtility::ParseHtmlString(Unquote(value));
      // An unreadable colour still pushes an entry, the current colour or white, to keep the
      // closing tags paired.
      st.colors.push_back(c ? *c : (st.colors.empty() ? Color::white() : st.colors.back()));
    } else if (name == "/color") {
      if (!st.colors.empty()) st.colors.pop_back();
    } else if (name == "size") {
      float v = std::strtof(Unquote(value).c_str(), nullptr);
      st.sizes.push_back(v > 0.0f ? v : (st.sizes.empty() ? fontSize : st.sizes.back()));
    } else if (name == "/size") {
      if (!st.sizes.empty()) st.sizes.pop_back();
    } else if (name == "alpha") {
      std::string v = Unquote(value);
      // Expects '#' and two hex digits: #80 gives 128 / 255, about 0.5. Any other length counts as
      // opaque.
      float a = v.size() == 3 && v[0] == '#' ? static_cast<float>(std::strtol(v.c_str() + 1, nullptr, 16)) / 255.0f : 1.0f;
      st.alphas.push_back(a);
    } else if (name == "/alpha") {
      if (!st.alphas.empty()) st.alphas.pop_back();
    } else if (name == "sprite") {
      // Cuts off both brackets: end lies past '>', so the inner length is end - i - 2.
      std::string_view body = text.substr(i + 1, end - i - 2);
      RichTextRun r = current();
      r.sprite = Attribute(body, "name");
      // The short form has no name attribute, so its value is used up to the first blank, which
      // leaves out a following tint.
      if (r.sprite.empty()) r.sprite = Unquote(value.substr(0, value.find(' ')));
      r.spriteTint = Attribute(body, "tint") == "1";
      runs.push_back(std::move(r));
    }
    i = plain = end;
  }
  if (plain < text.size()) append(text.substr(plain));
  return runs;
}

// Tags are counted like other characters here. Each malformed byte counts as one unit.
int RichText::Utf16Length(std::string_view utf8) {
  int n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) n += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  // The text is not among the values preferredWidth compares, so without this reset the old width
  // would be returned.
  widthKnown_ = -1.0f;
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::SetFontSize(int size) {
  if (size == fontSize_) return;
  // The cached width needs no reset here, because preferredWidth compares the font size it was
  // measured with.
  fontSize_ = size;
  SetVerticesDirty();
  SetLayoutDirty();
}

TextGenerationSettings Text::GetGenerationSettings(const Vector2& extents) const {
  TextGenerationSettings s;
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.textAnchor = alignment;
  s.fontStyle = fontStyle;
  s.generationExtents = extents;
  if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

float Text::GetPreferredHeightForWidth(float width) const {
  return TextGenerator::GetPreferredHeight(text_, GetGenerationSettings({width, 0.0f}));
}

float Text::preferredHeight() const {
  RectTransform* rt = rectTransform();
  // Without a rect transform the width is 0, which measures the text unwrapped.
  return GetPreferredHeightForWidth(rt ? rt->rect().width : 0.0f);
}

float Text::preferredWidth() const {
  // A negative width means nothing is cached; 0 is a valid result. Anything new that affects the
  // unwrapped width must join this test.
  if (widthKnown_ >= 0.0f && widthFontSize_ == fontSize_ && widthRichText_ == supportRichText) return widthKnown_;
  widthKnown_ = TextGenerator::GetPreferredWidth(text_, GetGenerationSettings({0.0f, 0.0f}));
  widthFontSize_ = fontSize_;
  widthRichText_ = supportRichText;
  return widthKnown_;
}

}  // namespace cv
