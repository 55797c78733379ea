/*
 * Keeps a list of named flags and runs the stored completions when all are true. TaskDone sets a
 * flag, reports the status and then checks the list, unless completions are run by hand; in that
 * mode ExecuteCompletion makes the check.
 */
#include "shell/core/task_barrier.h"

#include <algorithm>
#include <cctype>

#include "platform/text/format.h"

namespace cv {

TaskBarrier::TaskBarrier(const std::vector<std::string>& names) {
  taskFinished_.reserve(names.size());
  // A repeated name keeps one entry, at its first place.
  for (const auto& name : names)
    if (auto* e = Find(name)) e->second = false;
    else taskFinished_.emplace_back(name, false);
}

TaskBarrier::TaskBarrier(const std::vector<std::string>& names, const std::vector<Completion>& completions)
    : TaskBarrier(names) {
  completionArray_ = completions;
}

TaskBarrier::Entry* TaskBarrier::Find(const std::string& name) {
  auto it = std::find_if(taskFinished_.begin(), taskFinished_.end(), [&](const Entry& e) { return e.first == name; });
  return it == taskFinished_.end() ? nullptr : &*it;
}

const TaskBarrier::Entry* TaskBarrier::Find(const std::string& name) const {
  // The non-const overload changes nothing, so one search serves both.
  return const_cast<TaskBarrier*>(this)->Find(name);
}

std::vector<std::string> TaskBarrier::GetTasks() const {
  std::vector<std::string> names;
  names.reserve(taskFinished_.size());
  for (const auto& e : taskFinished_) names.push_back(e.first);
  return names;
}

void TaskBarrier::AddTask(const std::string& name) {
  // Adding a known name marks it not done again and keeps its place.
  if (auto* e = Find(name)) e->second = false;
  else taskFinished_.emplace_back(name, false);
  ReportStatus(name);
}

void TaskBarrier::RemoveTask(const std::string& name) {
  // No check follows: removing the last unfinished task does not run the completions.
  std::erase_if(taskFinished_, [&](const Entry& e) { return e.first == name; });
}

void TaskBarrier::TaskDone(const std::string& name) {
  auto* e = Find(name);
  // An unknown name is ignored: no report and no check.
  if (!e) return;
  e->second = true;
  ReportStatus(name);
  // Another TaskDone while everything is done runs the completions again, unless they were
  // cleared.
  if (executeAutomatically_) CheckCompletion();
}

void TaskBarrier::ExecuteCompletion() {
  if (!executeAutomatically_) CheckCompletion();
}

bool TaskBarrier::HasTask(const std::string& name) const { return Find(name) != nullptr; }

bool TaskBarrier::CompletedTask(const std::string& name) const {
  const auto* e = Find(name);
  return e && e->second;
}

bool TaskBarrier::CompletedTasks() const {
  return std::all_of(taskFinished_.begin(), taskFinished_.end(), [](const Entry& e) { return e.second; });
}

void TaskBarrier::ReportStatus(const std::string& concerned) const {
  if (!verbose_ || !statusCallback_) return;
  std::string status = "|";
  // With tasks a and b both open, TaskDone("a") reports "| A:True | b:False |"; upper case marks
  // the task concerned.
  for (const auto& [name, done] : taskFinished_) {
    std::string shown = name;
    if (name == concerned)
      std::transform(shown.begin(), shown.end(), shown.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    status += Format(" {0}:{1} |", shown, done ? "True" : "False");
  }
  statusCallback_(status);
}

void TaskBarrier::CheckCompletion() {
  if (!CompletedTasks()) return;
  // A completion may add completions or tasks: run over a copy of the list as
  // it stood when the check began.
  const auto completions = completionArray_;
  // Empty functions are skipped, as calling one would throw.
  for (const auto& completion : completions)
    if (completion) completion();
  if (destroyCompletion_) completionArray_.clear();
}

}  // namespace cv
