// Arrow plots run from scripts: the graphic file's arrows read back, and
// external point files written by an outside script.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/graphics/tests/graphics_support.h"

namespace graphics_test {

struct GLine {
  double x, y, z;
  std::string code;
  double value;
};

inline GLine parse_gline(const std::string& l) {
  return {std::stod(l.substr(1, 13)), std::stod(l.substr(14, 13)), std::stod(l.substr(27, 13)),
          l.substr(40, 3), std::stod(l.substr(43))};
}

inline std::vector<GLine> glines(const std::string& name) {
  std::vector<GLine> v;
  for (const std::string& l : lines_of(name))
    if (l.size() > 43) v.push_back(parse_gline(l));
  return v;
}

// An arrow of FRECCIA3D from its seven vertices: centre, tail, tip.
struct Arrow {
  std::array<double, 3> centre, tail, tip;
  std::string code;
  double length() const {
    return std::sqrt(std::pow(tip[0] - tail[0], 2) + std::pow(tip[1] - tail[1], 2) +
                     std::pow(tip[2] - tail[2], 2));
  }
  std::array<double, 3> vec() const { return {tip[0] - tail[0], tip[1] - tail[1], tip[2] - tail[2]}; }
};

inline std::vector<Arrow> arrows(const std::vector<GLine>& g, std::size_t from = 0) {
  std::vector<Arrow> a;
  for (std::size_t k = from; k + 7 <= g.size(); k += 7) {
    Arrow r;
    for (int c = 0; c < 3; ++c) {
      const double v7[3] = {g[k].x, g[k].y, g[k].z}, v6[3] = {g[k + 1].x, g[k + 1].y, g[k + 1].z},
                   v5[3] = {g[k + 2].x, g[k + 2].y, g[k + 2].z},
                   v4[3] = {g[k + 3].x, g[k + 3].y, g[k + 3].z};
      r.centre[std::size_t(c)] = (v7[c] + v4[c]) / 2;
      r.tail[std::size_t(c)] = (v6[c] + v5[c]) / 2;
    }
    r.tip = {g[k + 6].x, g[k + 6].y, g[k + 6].z};
    r.code = g[k].code;
    a.push_back(r);
  }
  return a;
}

// Writes an external point file with Python's struct module, not with the
// suite's record layer: one record of N, the x's, the y's and the z's.
// count overrides the N stored; drop cuts bytes off the record's end.
inline bool python_points(const std::string& name, const std::string& xyz_expr, int n, int count,
                          int drop = 0) {
  const std::string script = "points.py";
  std::ofstream(script) << "import struct\n"
                        << "n=" << n << "\nxyz=" << xyz_expr << "\n"
                        << "body=struct.pack('<i'," << count << ")\n"
                        << "for c in range(3):\n"
                        << "    body+=struct.pack('<%df'%n,*[p[c] for p in xyz])\n"
                        << "body=body[:len(body)-" << drop << "]\n"
                        << "m=struct.pack('<i',len(body))\n"
                        << "open('" << name << "','wb').write(m+body+m)\n";
  return std::system(("python3 " + script + " 2>/dev/null").c_str()) == 0;
}

}  // namespace graphics_test
