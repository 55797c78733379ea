/*
 * Formats clan tags and builds clan badges from a catalogue of images and colours. A badge starts
 * as three numbers, cut from the clan id or drawn at random; Build wraps them to the list lengths
 * and turns them into image names and a colour. Drawing code can later turn such a name back into
 * an image through the catalogue's lookups, which Initialize must have filled.
 */
#include "shell/text/clan_utils.h"

#include "shell/log/logger.h"

#include <cstdint>

#include "platform/core/random.h"
#include "platform/text/format.h"

namespace cv {

std::string ClanUtils::FormatTag(std::string_view tag) {
  if (tag.empty()) return {};
  std::string out = "[";
  out += tag;
  out += ']';
  return out;
}

std::string ClanUtils::GetNameTag(std::string_view name, std::string_view tag, const Color& tagColor) {
  if (tag.empty()) return std::string(name);
  // Name "Ann", tag "[AB]" and pure red give "<color=#FF0000>[AB]</color> Ann".
  return Format(NameTagTemplate, std::string(name), std::string(tag), ColorUtils::ToHex(tagColor));
}

bool ClanBadgeCollection::Initialize() {
  bool unique = true;
  const auto fill = [&](std::map<std::string, SpritePtr>& byName, const std::vector<SpritePtr>& list) {
    // Starting from empty lets Initialize run again after the lists change without reporting the
    // old names as repeats.
    byName.clear();
    for (const SpritePtr& s : list) {
      // Null images are skipped without making the result false. emplace doesn't overwrite, so a
      // repeated name leaves the first image in place.
      if (s && !byName.emplace(s->name(), s).second) {
        Logger::Error("[ClanBadgeCollection] Two images are named {0}", s->name());
        unique = false;
      }
    }
  };
  fill(Shapes, shapeSprites);
  fill(Symbols, symbolSprites);
  return unique;
}

// Before Initialize the map is empty, so each name falls through to the first image.
SpritePtr ClanBadgeCollection::Get(const std::map<std::string, SpritePtr>& byName, const std::vector<SpritePtr>& list,
                                   const std::string& name) {
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  return list.empty() ? nullptr : list.front();
}

namespace {

std::uint32_t HexSlice(std::string_view id, std::size_t start) {
  if (start >= id.size()) return 0;
  // substr stops at the end of the id, and eight hexadecimal digits fill 32 bits exactly, so the
  // sum below can't overflow.
  std::string_view slice = id.substr(start, 8);
  std::uint32_t value = 0;
  for (char c : slice) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string NameAt(const std::vector<SpritePtr>& sprites, std::size_t index) {
  return index < sprites.size() && sprites[index] ? sprites[index]->name() : std::string();
}

// A catalogue authored without shapes, symbols or colours leaves that part
// of every derived or random badge empty; each such gap is logged once.
void LogEmptyCatalogueParts(const ClanBadgeCollection& badges) {
  // The flags last for the whole process and are shared by all catalogues: a second one with the
  // same gap logs nothing.
  static bool shapesLogged = false, symbolsLogged = false, colorsLogged = false;
  const auto once = [](bool empty, bool& logged, const char* part) {
    if (!empty || logged) return;
    logged = true;
    Logger::Error("[ClanUtils] The clan badge catalogue has no {0}: badges are made without them", part);
  };
  once(badges.shapeSprites.empty(), shapesLogged, "shapes");
  once(badges.symbolSprites.empty(), symbolsLogged, "symbols");
  once(badges.Colors.empty(), colorsLogged, "colours");
}

// Each index is taken modulo its list's length; an empty list gives an empty part.
ClanBadgeInfo Build(const ClanBadgeCollection& badges, std::size_t shape, std::size_t symbol, std::size_t color) {
  LogEmptyCatalogueParts(badges);
  // The zero check avoids a modulo by zero. Index 0 of an empty list is then caught by NameAt,
  // which gives an empty name.
  const auto pick = [](std::size_t index, std::size_t count) { return count ? index % count : 0; };
  const std::string shapeColor =
      badges.Colors.empty() ? std::string() : badges.Colors[pick(color, badges.Colors.size())];
  return {NameAt(badges.shapeSprites, pick(shape, badges.shapeSprites.size())), shapeColor,
          NameAt(badges.symbolSprites, pick(symbol, badges.symbolSprites.size()))};
}

}  // namespace

ClanBadgeInfo ClanUtils::GenerateBadgeFromClanId(std::string_view clanId, const ClanBadgeCollection& badges) {
  // With id "0000000A" the first slice is 10, so four shapes give index 10 % 4 = 2; the other two
  // slices start past the end and count as 0. Reordering or resizing a list changes the badges
  // derived this way.
  return Build(badges, HexSlice(clanId, 0), HexSlice(clanId, 9), HexSlice(clanId, 19));
}

ClanBadgeInfo ClanUtils::RandomizeBadge(const ClanBadgeCollection& badges) {
  // Three separate statements fix the order of the draws; as arguments of one call their order
  // would be unspecified.
  const int shape = Random::Range(0, static_cast<int>(badges.shapeSprites.size()));
  const int symbol = Random::Range(0, static_cast<int>(badges.symbolSprites.size()));
  const int color = Random::Range(0, static_cast<int>(badges.Colors.size()));
  return Build(badges, static_cast<std::size_t>(shape), static_cast<std::size_t>(symbol), static_cast<std::size_t>(color));
}

}  // namespace cv
