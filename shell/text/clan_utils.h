#pragma once
// How a clan tag is written and how a player name is shown with it.
#include <string>
#include <string_view>

#include "shell/text/clan_badge_collection.h"
#include "shell/text/color_utils.h"

namespace cv {

class ClanUtils {
 public:
  // {0} the player name, {1} the clan tag, {2} the tag colour as RRGGBB.
  static constexpr const char* NameTagTemplate = "<color=#{2}>{1}</color> {0}";

  // "[tag]", or the empty text for an empty tag.
  static std::string FormatTag(std::string_view tag);
  // The name alone for an empty tag; otherwise the tag (already framed by
  // FormatTag) in its colour, a blank, then the name.
  static std::string GetNameTag(std::string_view name, std::string_view tag, const Color& tagColor);

  // The fixed badge of a clan that has none: the hexadecimal slices of the id
  // at 0, 9 and 19 (8 characters each) pick shape, symbol and colour. A
  // slice cut short by a short id takes the characters there are; an empty
  // or non-hexadecimal slice counts as 0. The catalogue needs one shape, one
  // symbol and one colour at least.
  static ClanBadgeInfo GenerateBadgeFromClanId(std::string_view clanId, const ClanBadgeCollection& badges);
  // Shape, symbol, then colour, drawn by the runtime's global random generator.
  static ClanBadgeInfo RandomizeBadge(const ClanBadgeCollection& badges);
};

}  // namespace cv
