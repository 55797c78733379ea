#pragma once
// A screen test with the player's consumables: a catalogue of four
// missiles, two countermeasures and four enhancements, the session's
// configuration (missile cap 4, flare cap 5, enhancement cap 2), a real
// consumables cache over an in-memory settings store, and the inventory
// template registered. Cache notifications run with RunPosted().
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_config_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "shell/text/localization.h"
#include "metagame/cache/metagame_consumables_cache.h"
#include "metagame/data/item_data.h"

namespace cv {

// The catalogue and the caps described above, for tests on other fixtures.
void AddTestConsumables(ConsumableCollection& catalogue, MetagameConfigCollection& configs);

class InventoryFixture : public ScreenTest {
 protected:
  using Ids = std::vector<std::string>;

  void SetUp() override;
  void TearDown() override;

  // Replaces the owned amounts.
  void Own(std::initializer_list<std::pair<const char*, std::int32_t>> amounts);
  void Equip(const Ids& missiles, const Ids& countermeasures, const Ids& enhancements);
  std::size_t RunPosted() { return mainThread.RunPending(); }
  MetagameCacheCollection Caches() const;

  std::unique_ptr<FixedTrustedClock> clock;
  ManualMainThread mainThread;
  MetagameConfigCollection configs;
  ConsumableCollection catalogue;
  std::shared_ptr<MetagameConsumablesCache> consumables;
  std::shared_ptr<TableLocalization> localization = std::make_shared<TableLocalization>();
};

}  // namespace cv
