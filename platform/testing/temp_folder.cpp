/*
 * Makes a uniquely named folder with mkdtemp and removes it on destruction, where the error_code
 * overload keeps a failed removal from throwing.
 */
#include "platform/testing/temp_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace cv::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvantis-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace cv::testing
