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
  return Format(NameTagTemplate, std::string(name), std::string(tag), ColorUtils::ToHex(tagColor));
}

bool ClanBadgeCollection::Initialize() {
  bool unique = true;
  const auto fill = [&](std::map<std::string, SpritePtr>& byName, const std::vector<SpritePtr>& list) {
    byName.clear();
    for (const SpritePtr& s : list) {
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

SpritePtr ClanBadgeCollection::Get(const std::map<std::string, SpritePtr>& byName, const std::vector<SpritePtr>& list,
                                   const std::string& name) {
  auto it = byName.find(name);
  if (it != byName.end()) return it->second;
  return list.empty() ? nullptr : list.front();
}

namespace {

std::uint32_t HexSlice(std::string_view id, std::size_t start) {
  if (start >= id.size()) return 0;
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

ClanBadgeInfo Build(const ClanBadgeCollection& badges, std::size_t shape, std::size_t symbol, std::size_t color) {
  // An asset authored without colours gives no colour rather than a fault.
  const std::string shapeColor = badges.Colors.empty() ? std::string() : badges.Colors[color % badges.Colors.size()];
  return {NameAt(badges.shapeSprites, shape), shapeColor, NameAt(badges.symbolSprites, symbol)};
}

}  // namespace

ClanBadgeInfo ClanUtils::GenerateBadgeFromClanId(std::string_view clanId, const ClanBadgeCollection& badges) {
  const std::uint32_t a = HexSlice(clanId, 0), b = HexSlice(clanId, 9), c = HexSlice(clanId, 19);
  const std::size_t shapes = badges.Shapes.empty() ? 1 : badges.Shapes.size();
  const std::size_t symbols = badges.Symbols.empty() ? 1 : badges.Symbols.size();
  return Build(badges, a % shapes, b % symbols, c);
}

ClanBadgeInfo ClanUtils::RandomizeBadge(const ClanBadgeCollection& badges) {
  const int shape = Random::Range(0, static_cast<int>(badges.shapeSprites.size()));
  const int symbol = Random::Range(0, static_cast<int>(badges.symbolSprites.size()));
  const int color = Random::Range(0, static_cast<int>(badges.Colors.size()));
  return Build(badges, static_cast<std::size_t>(shape), static_cast<std::size_t>(symbol), static_cast<std::size_t>(color));
}

}  // namespace cv
