// A fixture whose tests each run in a fresh directory of their own, as unit
// files are fort.N files in the working directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace karvo::rt::test {

// The bytes of a file; empty when there is none.
inline std::string bytes_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class InFreshDir : public ::testing::Test {
 protected:
  explicit InFreshDir(std::string tag) : tag_(std::move(tag)) {}

  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / (tag_ + "_XXXXXX")).string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

 private:
  std::string tag_;
  std::filesystem::path old_, dir_;
};

}  // namespace karvo::rt::test
