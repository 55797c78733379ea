/*
 * Checks reading and writing JSON files through FilePersistency, and calling methods by name
 * through Proxy. A store is opened either on one file, with no name in the calls, or on a folder,
 * with a name given per call. Failures come back in the result, so the tests look at Ok, error and
 * value. The proxy test keeps its own pointer to the target, so it can see whether a call reached
 * it.
 */
#include "shell/core/file_persistency.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/core/proxy.h"

namespace cv {
namespace {

struct Credentials {
  std::string PlayerId;
  std::string Token;
  friend bool operator==(const Credentials&, const Credentials&) = default;
};
CV_JSON_FIELDS(Credentials, PlayerId, Token)

class CountingSerializer final : public ISerializer {
 public:
  std::string SerializeObject(const Json& o) override { return inner.SerializeObject(o); }
  Json DeserializeObject(std::string_view t) override {
    // Counted before parsing, so an attempt that throws still counts.
    ++reads;
    return inner.DeserializeObject(t);
  }
  JsonSerializer inner;
  int reads = 0;
};

class FilePersistencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs out of each other's folder; a leftover from an
    // earlier run is removed below.
    folder = std::filesystem::temp_directory_path() /
             ("cv_persist_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path folder;
};

TEST_F(FilePersistencyTest, MissingFileIsNoneWithoutTouchingTheSerializer) {
  auto serializer = std::make_shared<CountingSerializer>();
  FilePersistency file((folder / "none.json").string(), serializer);
  auto result = file.Read<Credentials>();
  // A missing file is a success with no value, which sets it apart from a file that cannot be
  // read.
  EXPECT_TRUE(result.Ok());
  EXPECT_FALSE(result.value);
  EXPECT_EQ(serializer->reads, 0);
}

TEST_F(FilePersistencyTest, RoundTripInsideAFolderAsPlainUtf8Json) {
  FilePersistency store(folder.string());
  // C3 A9 is one two-byte UTF-8 character; the file must hold those bytes unchanged, not as an
  // escape.
  const Credentials c{"p-1", "t\xC3\xA9"};
  ASSERT_TRUE(store.Write("x.json", c).Ok());
  EXPECT_EQ(Slurp(folder / "x.json"), "{\"PlayerId\":\"p-1\",\"Token\":\"t\xC3\xA9\"}");
  auto back = store.Read<Credentials>("x.json");
  ASSERT_TRUE(back.Ok()) << back.error;
  EXPECT_EQ(back.value, c);
  // Nothing but the file itself is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(FilePersistencyTest, ReplacingKeepsOnlyTheNewContent) {
  FilePersistency file((folder / "c.json").string());
  // The first content is longer than the second, so bytes left over from it would break the JSON
  // read back.
  ASSERT_TRUE(file.Write(Credentials{"long-player-id-0000000000", "long-token"}).Ok());
  ASSERT_TRUE(file.Write(Credentials{"p", "t"}).Ok());
  EXPECT_EQ(file.Read<Credentials>().value, (Credentials{"p", "t"}));
}

TEST_F(FilePersistencyTest, RefusesNamesThatLeaveTheFolder) {
  FilePersistency store((folder / "inner").string());
  // The folder exists, so a refusal below comes from the name and not from a missing folder.
  std::filesystem::create_directories(folder / "inner");
  for (const char* name : {"../escape.json", "..", ".", "a/b.json", "a\\b.json", "x..json", ""}) {
    EXPECT_FALSE(store.Write(name, Credentials{}).Ok()) << name;
    // Refused, not just absent: a missing file with an acceptable name would give Ok.
    EXPECT_FALSE(store.Read<Credentials>(name).Ok()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "escape.json"));
}

TEST_F(FilePersistencyTest, BadContentIsAnErrorNotAnException) {
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // read.
  std::ofstream(folder / "bad.json") << "{\"PlayerId\": ";
  // Valid JSON of the wrong shape: it parses, but an array has no named fields to fill.
  std::ofstream(folder / "shape.json") << "[1,2,3]";
  FilePersistency store(folder.string());
  ReadResult<Credentials> bad, shape;
  EXPECT_NO_THROW(bad = store.Read<Credentials>("bad.json"));
  EXPECT_NO_THROW(shape = store.Read<Credentials>("shape.json"));
  EXPECT_FALSE(bad.Ok());
  EXPECT_NE(bad.error.find("Cannot parse"), std::string::npos);
  EXPECT_FALSE(shape.Ok());
  EXPECT_FALSE(shape.value);
}

TEST_F(FilePersistencyTest, FailedWriteIsAnError) {
  // A regular file stands where the folder should be, so no x.json can be created under it.
  std::ofstream(folder / "plain") << "not a folder";
  FilePersistency store((folder / "plain").string());
  auto result = store.Write("x.json", Credentials{});
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.error.find("Cannot write"), std::string::npos);
}

class RecordingInterceptor final : public IInterceptor {
 public:
  ProxyValue Intercept(Invocation& invocation) override {
    // Recorded before the call is let through, so blocked and unknown calls are listed too.
    names.push_back(invocation.Name);
    if (!proceed) return {};
    return invocation.Proceed();
  }
  bool proceed = true;
  std::vector<std::string> names;
};

struct Counter {
  int value = 0;
  int Add(int n) { return value += n; }
  void Reset() { value = 0; }
};

TEST(ProxyTest, InvokesOnlyRegisteredMethodsThroughTheInterceptor) {
  auto target = std::make_shared<Counter>();
  auto interceptor = std::make_shared<RecordingInterceptor>();
  Proxy<Counter> proxy(target, interceptor);
  proxy.Register("Add", [](Counter& c, const std::vector<ProxyValue>& args) -> ProxyValue {
    return c.Add(std::any_cast<int>(args.at(0)));
  });
  EXPECT_EQ(std::any_cast<int>(proxy.Invoke("Add", {5})), 5);
  // Reset exists on the type but was never registered.
  EXPECT_THROW(proxy.Invoke("Reset", {}), MissingMethodError);
  EXPECT_EQ(target->value, 5);
  interceptor->proceed = false;
  // The interceptor answers with an empty any and Add does not run, so the counter stays at 5.
  EXPECT_FALSE(proxy.Invoke("Add", {1}).has_value());
  EXPECT_EQ(target->value, 5);
  EXPECT_EQ(interceptor->names, (std::vector<std::string>{"Add", "Reset", "Add"}));
}

}  // namespace
}  // namespace cv
