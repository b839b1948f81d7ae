// The benzene C1 6-31G* deck and the synthetic fort.30 of the VINDRAL
// benchmarks: npair excitations of fixed pseudo-random vectors, which cost
// what real ones cost.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace bench {

inline std::string teskaro_deck() {
  constexpr double RC = 2.6400, RH = 4.6885;
  std::string s = "BENZENE 6-31G*\n\nC1\n";
  char buf[128];
  int k = 0;
  for (const char el : {'C', 'H'})
    for (int j = 0; j < 6; ++j) {
      const double t = j * std::numbers::pi / 3, r = el == 'C' ? RC : RH;
      std::snprintf(buf, sizeof buf, "%c%d %.12f %.12f 0\nPOPLE %s\n", el, ++k, r * std::cos(t), r * std::sin(t),
                    el == 'C' ? "6-31G*" : "6-31G");
      s += buf;
    }
  return s + "\n";
}

inline void record(std::ofstream& f, const void* p, int32_t n) {
  f.write(reinterpret_cast<const char*>(&n), 4);
  f.write(static_cast<const char*>(p), n);
  f.write(reinterpret_cast<const char*>(&n), 4);
}

// fort.30: 0, one count, then npair excitations [w, A, B].
inline void write_fort30(const std::filesystem::path& file, int npair) {
  std::ofstream f(file, std::ios::binary);
  const int32_t zero = 0, n = npair;
  record(f, &zero, 4);
  record(f, &n, 4);
  std::vector<double> v(std::size_t(1 + 2 * npair));
  uint64_t s = 12345;
  for (int k = 0; k < npair; ++k) {
    v[0] = 0.3 + 2.0 * k / npair;
    for (std::size_t j = 1; j < v.size(); ++j) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      v[j] = (double(s >> 11) / 9007199254740992.0 - 0.5) * 0.05;
    }
    record(f, v.data(), int32_t(8 * v.size()));
  }
}

}  // namespace bench
