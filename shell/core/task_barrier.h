/*
 * An interface, its implementation and a factory that hands the implementation out behind the
 * interface. The barrier holds the task flags, the completions and one status callback, plus
 * switches for how completions run. Adding or removing tasks and completions only changes what the
 * next check sees; the check itself comes from TaskDone, or from ExecuteCompletion in manual mode.
 */
#pragma once
// Joins named asynchronous tasks: register names, mark each one done, and the
// completions run once every registered task is done. Main thread only; no
// timer or thread of its own.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cv {

class ITaskBarrier {
 public:
  using Completion = std::function<void()>;
  using StatusCallback = std::function<void(const std::string&)>;

  // Virtual because the unique_ptr from the factory deletes a barrier through this interface.
  virtual ~ITaskBarrier() = default;
  virtual void SetVerbose(bool verbose) = 0;
  virtual std::vector<std::string> GetTasks() const = 0;
  virtual void AddTask(const std::string& name) = 0;
  virtual void RemoveTask(const std::string& name) = 0;
  virtual void AddCompletion(Completion action) = 0;
  virtual void AddStatusCallback(StatusCallback callback) = 0;
  virtual void ClearStatusCallback() = 0;
  virtual void ClearCompletionCallbacks() = 0;
  virtual void TaskDone(const std::string& name) = 0;
  virtual void DestroyCompletionAfterExecution() = 0;
  virtual void ExecuteCompletionManually() = 0;
  virtual void ExecuteCompletion() = 0;
  virtual bool HasTask(const std::string& name) const = 0;
  virtual bool CompletedTask(const std::string& name) const = 0;
  virtual bool CompletedTasks() const = 0;
};

class TaskBarrier final : public ITaskBarrier {
 public:
  TaskBarrier() = default;
  explicit TaskBarrier(const std::vector<std::string>& names);
  TaskBarrier(const std::vector<std::string>& names, const std::vector<Completion>& completions);

  void SetVerbose(bool verbose) override { verbose_ = verbose; }
  std::vector<std::string> GetTasks() const override;
  void AddTask(const std::string& name) override;
  void RemoveTask(const std::string& name) override;
  // Only stored: one added after the last task is done waits for the next check.
  void AddCompletion(Completion action) override { completionArray_.push_back(std::move(action)); }
  // One callback at a time; a new one replaces the old.
  void AddStatusCallback(StatusCallback callback) override { statusCallback_ = std::move(callback); }
  void ClearStatusCallback() override { statusCallback_ = nullptr; }
  void ClearCompletionCallbacks() override { completionArray_.clear(); }
  void TaskDone(const std::string& name) override;
  // One way: no method turns it off again. The completions are dropped after they have run.
  void DestroyCompletionAfterExecution() override { destroyCompletion_ = true; }
  // Also one way; from then on only ExecuteCompletion runs completions.
  void ExecuteCompletionManually() override { executeAutomatically_ = false; }
  void ExecuteCompletion() override;
  bool HasTask(const std::string& name) const override;
  bool CompletedTask(const std::string& name) const override;
  // True when no task is registered.
  bool CompletedTasks() const override;

 private:
  // Insertion-ordered: a name removed and added again moves to the end.
  using Entry = std::pair<std::string, bool>;
  // Null when the name is unknown. The pointer is into the vector, so adding or removing a task
  // can make it invalid.
  Entry* Find(const std::string& name);
  const Entry* Find(const std::string& name) const;
  void ReportStatus(const std::string& concerned) const;
  void CheckCompletion();

  StatusCallback statusCallback_;
  std::vector<Completion> completionArray_;
  std::vector<Entry> taskFinished_;
  bool destroyCompletion_ = false;
  bool executeAutomatically_ = true;
  // On by default, but nothing is reported until a callback is set.
  bool verbose_ = true;
};

class ITaskBarrierFactory {
 public:
  virtual ~ITaskBarrierFactory() = default;
  virtual std::unique_ptr<ITaskBarrier> CreateTaskBarrier() = 0;
};

class TaskBarrierFactory final : public ITaskBarrierFactory {
 public:
  std::unique_ptr<ITaskBarrier> CreateTaskBarrier() override { return std::make_unique<TaskBarrier>(); }
};

}  // namespace cv
