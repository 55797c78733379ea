#pragma once
// The orders of the clan search list. Each comparer gives negative, 0 or
// positive as x goes before, with or after y; the values are compared, never
// subtracted, so large scores cannot overflow or wrap the order.
#include <cstdint>
#include <functional>
#include <string>

#include "app/model/metagame_caches.h"

namespace cv {

enum class OrderType : std::int32_t { OrderByScore = 0, OrderByName = 1, OrderByMembers = 2 };

using ClanComparer = std::function<int(const MetagameClan& x, const MetagameClan& y)>;

// Higher members' score first.
int ClanScoreComparer(const MetagameClan& x, const MetagameClan& y);
// Larger clans first.
int ClanMembersComparer(const MetagameClan& x, const MetagameClan& y);
// Alphabetical, ignoring case, as a reader of `culture` orders names.
ClanComparer ClanNameComparer(const std::string& culture);

// The comparer of that order, names in the current culture; an unknown
// value orders by score.
ClanComparer GetComparer(OrderType order);
// Sorts with `comparer` (not stable: equal clans keep no particular order).
void SortClans(std::vector<MetagameClan>& clans, const ClanComparer& comparer);

}  // namespace cv
