/*
 * Checks matching, the order of results, removal and splitting, each on trees of plain integers
 * built inside the test.
 */
#include "chat/mqtt/topic_tree.h"

#include <gtest/gtest.h>

namespace cv::mqtt {
namespace {

TEST(MqttTopicTree, MatchesStoredFiltersAgainstTopics) {
  struct Case {
    const char* filter;
    const char* topic;
    bool matches;
  };
  // Most rows put the pattern in the stored filter; the last row puts it in the looked-up topic.
  const Case cases[] = {
      {"a/+/c", "a/b/c", true}, {"a/+/c", "a/b", false}, {"a/+/c", "a", false},
      {"a/#", "a/b/c", true},   {"a/#", "a/b", true},     {"a/#", "a", false},
      {"#", "a/b/c", true},     {"#", "a/b", true},       {"#", "a", true},
      {"a/b/c", "a/b/c", true}, {"a/b/c", "a/b", false},  {"a/b/c", "a", false},
      {"a/+", "a/b/c", false},  {"a/", "a/", true},       {"a/", "a", false},
      {"a/b", "a/+", true},     {"a/b", "a/#", true},     {"x/b", "a/+", false},
  };
  for (const auto& c : cases) {
    // A fresh tree for each case keeps an earlier filter from answering for a later one.
    TopicTree<int> tree;
    tree.Add(c.filter, 1);
    EXPECT_EQ(tree.CollectMatches(c.topic).size(), c.matches ? 1u : 0u) << c.filter << " against " << c.topic;
  }
}

TEST(MqttTopicTree, GivesEachValueOnceInDepthFirstOrder) {
  TopicTree<int> tree;
  tree.Add("a/#", 1);
  tree.Add("a/+", 1);
  tree.Add("a/+", 1);
  tree.Add("a/b", 2);
  tree.Add("a/c", 3);
  // Children are visited in key order, "#" before "+" before "b", so 1 is found first and its
  // second find is dropped.
  EXPECT_EQ(tree.CollectMatches("a/b"), (std::vector<int>{1, 2}));
  // A "+" in the looked-up topic matches every stored child at its level.
  EXPECT_EQ(tree.CollectMatches("a/+"), (std::vector<int>{1, 2, 3}));
}

TEST(MqttTopicTree, RemovesByTheTextAValueWasAddedWith) {
  TopicTree<int> tree;
  tree.Add("a/+", 1);
  tree.Remove("a/b", 1);
  // The value sits under "+", and "b" is no stored child, so the removal finds nothing.
  EXPECT_EQ(tree.CollectMatches("a/b"), (std::vector<int>{1}));
  tree.Remove("a/+", 1);
  EXPECT_TRUE(tree.CollectMatches("a/b").empty());

  tree.Add("a/+", 2);
  tree.Add("#", 2);
  tree.Add("b", 3);
  tree.RemoveAll(2);
  // One call clears 2 from both filters and leaves 3 under "b".
  EXPECT_TRUE(tree.CollectMatches("a/b").empty());
  EXPECT_EQ(tree.CollectMatches("b"), (std::vector<int>{3}));
  tree.RemoveAll();
  EXPECT_TRUE(tree.CollectMatches("b").empty());
}

TEST(MqttTopicTree, SplitsTopicsKeepingEmptyLevels) {
  // Three separators give four levels, the last one empty.
  EXPECT_EQ(Topic("a//b/").Levels(), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Topic("").Levels(), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace cv::mqtt
