#pragma once
// An option set of the development console: named properties the console
// shows as editable values and commands it shows as buttons. The set holds
// accessors only; the values live with their owners, so the console always
// shows what is current.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cv {

enum class DevOptionKind { Bool, Float, Int, String, Command };

struct DevOption {
  std::string name;
  DevOptionKind kind = DevOptionKind::Command;
  // Properties: the value as text ("true"/"false", "5", "0.25", any text)
  // and, unless read-only, its setter from text. Commands: `run`.
  std::function<std::string()> get;
  std::function<bool(const std::string&)> set;  // false: the text was refused
  std::function<void()> run;
  bool ReadOnly() const { return kind != DevOptionKind::Command && !set; }
};

class DevOptionSet {
 public:
  explicit DevOptionSet(std::string title) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  const std::vector<DevOption>& options() const { return options_; }

  DevOptionSet& AddBool(const std::string& name, std::function<bool()> get, std::function<void(bool)> set);
  DevOptionSet& AddFloat(const std::string& name, std::function<float()> get, std::function<void(float)> set);
  DevOptionSet& AddInt(const std::string& name, std::function<std::int32_t()> get,
                       std::function<void(std::int32_t)> set);
  // Read-only when `set` is empty.
  DevOptionSet& AddString(const std::string& name, std::function<std::string()> get,
                          std::function<void(const std::string&)> set = {});
  DevOptionSet& AddCommand(const std::string& name, std::function<void()> run);

  // The option of that name; none otherwise.
  const DevOption* Find(const std::string& name) const;
  // Sets a property from text: false (and nothing changes) for an unknown
  // name, a command, a read-only property or text its kind cannot read.
  bool Set(const std::string& name, const std::string& text) const;
  // Runs a command: false for an unknown name or a property.
  bool Run(const std::string& name) const;

  // How the console writes a float (shortest text that reads back the same).
  static std::string FloatText(float value);

 private:
  std::string title_;
  std::vector<DevOption> options_;
};

}  // namespace cv
