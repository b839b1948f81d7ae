// A scratch directory made current for one test, with unit 7 opened on a
// graphic file in it, and the lines of files read back.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"

namespace graphics_test {

namespace fs = std::filesystem;

class InDir {
 public:
  InDir() {
    // mkdtemp overwrites the X's in place, so the name needs a writable buffer.
    std::string t = (fs::temp_directory_path() / "graphics.XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) std::abort();
    path_ = t;
    old_ = fs::current_path();
    fs::current_path(path_);
  }
  ~InDir() {
    // Units are discarded while their directory still exists, and GRAPHIC_UNIT is global, so it
    // returns to 7 for the next test.
    karvo::graphics::discard_text_units();
    karvo::graphics::GRAPHIC_UNIT = 7;
    // The error_code overloads report failure without throwing out of the destructor.
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::vector<std::string> entries() const {
    std::vector<std::string> v;
    // directory_iterator gives no fixed order; sort before comparing lists.
    for (const auto& e : fs::directory_iterator(path_)) v.push_back(e.path().filename().string());
    return v;
  }

 private:
  fs::path path_, old_;
};

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<std::string> lines_of(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline std::string text_of(const std::string& name) {
  // Binary mode keeps the bytes of unformatted records unchanged.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace graphics_test
