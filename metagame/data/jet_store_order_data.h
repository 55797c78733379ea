/*
 * Wraps a remotely configurable list of texts, whose own sequence is the display order, and hands
 * it out unsorted and unchecked.
 */
#pragma once
// The order the aircraft store lists aircraft in.
#include <string>
#include <vector>

#include "shell/config/remote_config.h"

namespace cv {

struct JetStoreOrderConfig {
  std::vector<std::string> Order;
};

void from_json(const OrderedJson& j, JetStoreOrderConfig& c);

class JetStoreOrderData : public RemoteConfigurableData<JetStoreOrderConfig> {
 public:
  explicit JetStoreOrderData(std::string configKey = "JetStoreOrderData", JetStoreOrderConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}
  // Refers into the configuration; copy the list to keep or change it.
  const std::vector<std::string>& JetStoreOrder() const { return RemoteConfig().Order; }
};

}  // namespace cv
