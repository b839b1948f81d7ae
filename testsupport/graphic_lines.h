// The lines of a graphic display-list file read back: point, code literal
// and value, for tests of the drawing programs.
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"

namespace karvo::test {

struct GraphicLine {
  double x = 0, y = 0, z = 0, value = 0;
  std::string literal;
  int code = -1;  // the code whose literal it is (the first such), -1 none
};

// A PRIM3D line: 1X, 3E13.6, the literal, E13.7.
inline GraphicLine parse_graphic_line(const std::string& l) {
  GraphicLine g;
  if (l.size() < 1 + 39 + 13) return g;
  g.x = std::strtod(l.substr(1, 13).c_str(), nullptr);
  g.y = std::strtod(l.substr(14, 13).c_str(), nullptr);
  g.z = std::strtod(l.substr(27, 13).c_str(), nullptr);
  g.literal = l.substr(40, l.size() - 40 - 13);
  g.value = std::strtod(l.substr(l.size() - 13).c_str(), nullptr);
  for (int c = 0; c < graphics::N_GRAPHIC_3D_CODES; ++c)
    if (graphics::GRAPHIC_3D_CODES[std::size_t(c)] == g.literal) {
      g.code = c;
      break;
    }
  return g;
}

inline std::vector<GraphicLine> graphic_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<GraphicLine> v;
  for (std::string l; std::getline(in, l);) v.push_back(parse_graphic_line(l));
  return v;
}

}  // namespace karvo::test
