#pragma once
// The client's item catalogues (consumables, lootboxes, decals, paint jobs)
// authored from the project's data set, the document the game backend
// serves: every id the data set names is then one the screens can show.
// The art stays the stand-ins of assets/README.md.
#include <string>

#include "app/model/lootbox_collection.h"
#include "metagame/data/customisation_collections.h"
#include "metagame/data/item_data.h"
#include "platform/files/json.h"

namespace cv {

struct DataSetCatalogues {
  ConsumableCollection* consumables = nullptr;
  LootboxCollection* lootboxes = nullptr;
  DecalCollection* decals = nullptr;
  PaintJobCollection* paintJobs = nullptr;
};

// Adds what the data set names and the catalogues lack, keeping what is
// authored; a section that is missing or misshapen adds nothing.
void AuthorFromDataSet(const OrderedJson& dataSet, const DataSetCatalogues& into);

// The data set of this build (CORVANTIS_DATA_SET), or an empty object when it cannot be read.
OrderedJson BuiltDataSet();

}  // namespace cv
