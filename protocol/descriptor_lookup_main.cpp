// Links only `protocol` and names no generated type: the descriptors must
// still be registered, which fails if the messages are not linked whole.
#include <cstdio>

#include <google/protobuf/descriptor.h>

int main() {
  const char* files[] = {"clan.proto", "protos/associate_account_response.proto", "protos/get_configs_response.proto"};
  int missing = 0;
  for (const char* name : files) {
    if (google::protobuf::DescriptorPool::generated_pool()->FindFileByName(name) == nullptr) {
      std::printf("not registered: %s\n", name);
      ++missing;
    }
  }
  return missing == 0 ? 0 : 1;
}
