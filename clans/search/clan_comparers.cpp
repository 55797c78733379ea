/*
 * Turns an order choice into a comparer and sorts clan lists with it. GetComparer picks the
 * comparer, and SortClans reduces its result to the less-than test that std::sort needs.
 */
#include "clans/search/clan_comparers.h"

#include <algorithm>
#include <memory>

#include "platform/text/collation.h"
#include "shell/text/format_utils.h"

namespace cv {

namespace {

template <typename T>
int Descending(T x, T y) {
  // With x = 900 and y = 10 this gives -1, so the larger value goes first; equal values give 0.
  return x > y ? -1 : (x < y ? 1 : 0);
}

}  // namespace

int ClanScoreComparer(const MetagameClan& x, const MetagameClan& y) {
  return Descending(x.MembersScore, y.MembersScore);
}

int ClanMembersComparer(const MetagameClan& x, const MetagameClan& y) {
  return Descending(x.MembershipCount, y.MembershipCount);
}

ClanComparer ClanNameComparer(const std::string& culture) {
  // Held by shared_ptr, so copies of the returned function share one collator.
  auto collator = std::make_shared<TextCollator>(culture);
  return [collator](const MetagameClan& x, const MetagameClan& y) { return collator->Compare(x.Name, y.Name); };
}

ClanComparer GetComparer(OrderType order) {
  switch (order) {
    case OrderType::OrderByName:
      // The player's language, not the process default that numbers use.
      return ClanNameComparer(FormatUtils::LocalCultureInfo());
    case OrderType::OrderByMembers:
      return ClanMembersComparer;
    case OrderType::OrderByScore:
      break;
  }
  return ClanScoreComparer;
}

void SortClans(std::vector<MetagameClan>& clans, const ClanComparer& comparer) {
  // Calling an empty std::function would throw, so the list keeps its order.
  if (!comparer) return;
  std::sort(clans.begin(), clans.end(),
            [&comparer](const MetagameClan& x, const MetagameClan& y) { return comparer(x, y) < 0; });
}

}  // namespace cv
