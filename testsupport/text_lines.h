// Listings and text files as the tests read them: a file's bytes, the lines
// of a text, and the lines that equal or begin with a given text.
#pragma once
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace karvo::test {

inline std::string text_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline bool has_line(const std::string& out, const std::string& line) {
  for (const std::string& l : lines_of(out))
    if (l == line) return true;
  return false;
}

inline int count_lines(const std::string& out, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines_of(out))
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// The line that begins with prefix, empty when none.
inline std::string line_with(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (l.compare(0, prefix.size(), prefix) == 0) return l;
  return "";
}

}  // namespace karvo::test
