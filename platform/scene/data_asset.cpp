/*
 * Keeps a process-wide table of factories by name, builds a data asset when it is first asked for,
 * and caches it until it is released, replaced or unregistered. JSON text is parsed and handed to
 * the overload taking a parsed value, where nlohmann exceptions become a logged error and a false
 * result.
 */
#include "platform/scene/data_asset.h"

#include <mutex>

#include "platform/core/console.h"

namespace cv {
namespace {

struct Registry {
  std::map<std::string, DataAssets::Factory, std::less<>> factories;
  std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> instances;
};

// Built on first use, so registrations made by static initialisers in other files find it ready.
Registry& Reg() {
  static Registry registry;
  return registry;
}

}  // namespace

bool DataAsset::FromJson(std::string_view json) {
  // The false argument makes nlohmann return a discarded value for bad text instead of throwing.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded()) {
    Console::LogError("[DataAsset] Malformed JSON for '" + name_ + "'");
    return false;
  }
  return FromJson(parsed);
}

bool DataAsset::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) {
    Console::LogError("[DataAsset] JSON for '" + name_ + "' is not an object");
    return false;
  }
  try {
    ReadJson(json);
  } catch (const nlohmann::json::exception& e) {
    Console::LogError("[DataAsset] Bad JSON for '" + name_ + "': " + e.what());
    return false;
  }
  return true;
}

nlohmann::json DataAsset::ToJson() const {
  nlohmann::json j = nlohmann::json::object();
  WriteJson(j);
  return j;
}

void DataAssets::RegisterFactory(std::string name, Factory factory) {
  auto& r = Reg();
  // Replacing a factory also destroys the instance built by the old one, so pointers to it stop
  // being valid and the next GetAsset builds anew. The name is still needed here; the next line
  // may move from it.
  r.instances.erase(name);
  r.factories[std::move(name)] = std::move(factory);
}

bool DataAssets::IsRegistered(std::string_view name) { return Reg().factories.find(name) != Reg().factories.end(); }

DataAsset* DataAssets::GetAsset(std::string_view name) {
  auto& r = Reg();
  if (auto it = r.instances.find(name); it != r.instances.end()) return it->second.get();
  auto f = r.factories.find(name);
  if (f == r.factories.end()) {
    Console::LogError("[DataAssets] No data asset named '" + std::string(name) + "'");
    return nullptr;
  }
  auto asset = f->second();
  asset->SetName(std::string(name));
  DataAsset* raw = asset.get();
  r.instances.emplace(std::string(name), std::move(asset));
  return raw;
}

void DataAssets::ReleaseInstances() { Reg().instances.clear(); }

void DataAssets::UnregisterAll() {
  Reg().instances.clear();
  Reg().factories.clear();
}

void DataAssets::LogWrongType(std::string_view name) {
  Console::LogError("[DataAssets] Data asset '" + std::string(name) + "' is not of the requested type");
}

}  // namespace cv
