/*
 * Keeps a tree with one node per filter level, where the path from the root spells a stored
 * filter. Adding, looking up and removing walk it alike: each step uses up one level of the topic,
 * and the values are touched at the node where the levels run out. Patterns take effect only while
 * collecting matches; adding and removing treat "+" and "#" as plain text. Nothing here locks.
 */
#pragma once
// Topic filters with the level patterns "+" (one level) and "#" (any further
// levels) mapped to attached values; answers which values match a topic.
// Filters are stored literally and removed by the same text they were added
// with; nodes stay once made.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cv::mqtt {

class Topic {
 public:
  static constexpr const char* TOPIC_ANY_ONE = "+";
  static constexpr const char* TOPIC_ANY_MANY = "#";
  static constexpr char TOPIC_SEPERATOR = '/';

  Topic(const std::string& name);  // NOLINT: a string converts to its topic
  Topic(const char* name) : Topic(std::string(name)) {}  // NOLINT
  const std::vector<std::string>& Levels() const { return levels_; }

 private:
  std::vector<std::string> levels_;
};

template <typename T>
class TopicNode {
 public:
  explicit TopicNode(std::string nodevalue) : nodevalue_(std::move(nodevalue)) {}
  TopicNode(std::string nodevalue, T value) : nodevalue_(std::move(nodevalue)) { values_.push_back(std::move(value)); }

  const std::string& Nodevalue() const { return nodevalue_; }
  const std::vector<T>& Values() const { return values_; }

  // Adding the same value twice under one filter keeps one copy, so T needs operator==.
  void AddTopicValue(const Topic& topic, std::size_t level, const T& value) {
    const auto& levels = topic.Levels();
    if (level == levels.size()) {
      if (std::find(values_.begin(), values_.end(), value) == values_.end()) values_.push_back(value);
      return;
    }
    if (!children_) children_ = std::make_unique<std::map<std::string, TopicNode>>();
    auto it = children_->find(levels[level]);
    if (it == children_->end()) it = children_->emplace(levels[level], TopicNode(levels[level])).first;
    it->second.AddTopicValue(topic, level + 1, value);
  }

  // Works both ways: a pattern may stand in the stored filter or in the looked-up topic.
  bool Matches(const std::string& levelstring) const {
    return levelstring == nodevalue_ || nodevalue_ == Topic::TOPIC_ANY_ONE || nodevalue_ == Topic::TOPIC_ANY_MANY ||
           levelstring == Topic::TOPIC_ANY_ONE || levelstring == Topic::TOPIC_ANY_MANY;
  }

  void CollectMatches(const Topic& topic, std::size_t level, std::vector<T>& matches) const {
    const auto& levels = topic.Levels();
    if (level >= levels.size()) {
      for (const auto& value : values_) {
        if (std::find(matches.begin(), matches.end(), value) == matches.end()) matches.push_back(value);
      }
      return;
    }
    // A "#" node stays put and swallows one more level. For "a/#" against "a/b/c" it is reached
    // after "b", swallows "c" here and then gives its values. Against "a" the levels run out at
    // node "a", so "#" is not reached.
    if (nodevalue_ == Topic::TOPIC_ANY_MANY) CollectMatches(topic, level + 1, matches);
    if (!children_) return;
    const std::string& item = levels[level];
    for (const auto& [key, child] : *children_) {
      if (!child.Matches(item)) continue;
      child.CollectMatches(topic, level + 1, matches);
      // A "#" in the looked-up topic also goes deeper without being used up; the recursion ends
      // where a node has no children.
      if (item == Topic::TOPIC_ANY_MANY) child.CollectMatches(topic, level, matches);
    }
  }

  void Remove(const Topic& topic, std::size_t level, const T& value) {
    const auto& levels = topic.Levels();
    if (level >= levels.size()) {
      values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
      return;
    }
    if (!children_) return;
    // Finds the child by its literal text, so removing "a/b" leaves a value stored under "a/+". An
    // unknown path changes nothing.
    auto it = children_->find(levels[level]);
    if (it != children_->end()) it->second.Remove(topic, level + 1, value);
  }

  void RemoveAll(const T& value) {
    values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
    if (!children_) return;
    for (auto& [key, child] : *children_) child.RemoveAll(value);
  }

 private:
  std::string nodevalue_;
  // Stays null until the first child is added; each key equals its child's nodevalue_.
  std::unique_ptr<std::map<std::string, TopicNode>> children_;
  std::vector<T> values_;
};

template <typename T>
class TopicTree {
 public:
  void Add(const Topic& topic, const T& value) { rootNode_->AddTopicValue(topic, 0, value); }
  std::vector<T> CollectMatches(const Topic& topic) const {
    std::vector<T> matches;
    rootNode_->CollectMatches(topic, 0, matches);
    return matches;
  }
  void Remove(const Topic& topic, const T& value) { rootNode_->Remove(topic, 0, value); }
  void RemoveAll(const T& value) { rootNode_->RemoveAll(value); }
  void RemoveAll() { rootNode_ = std::make_unique<TopicNode<T>>("."); }

 private:
  std::unique_ptr<TopicNode<T>> rootNode_ = std::make_unique<TopicNode<T>>(".");
};

}  // namespace cv::mqtt
