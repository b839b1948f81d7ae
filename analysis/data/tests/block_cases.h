// Wavefunctions and points for the block-kernel tests: benzene in 6-31G*,
// water with s, p, d and f functions, and random points around each.
#pragma once
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/data/gaublock.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "analysis/data/vespilo.h"
#include "bench/benzene.h"

namespace karvo::data::testing_support {

// Water, bohr: O with s, s, p, d and f shells, each H with s and p.
inline std::vector<kfix::Shell> water_spdf() {
  const std::array<double, 3> O = {0.0, 0.0, 0.2217}, H1 = {0.0, 1.4309, -0.8867},
                              H2 = {0.0, -1.4309, -0.8867};
  return {
      {O, 0, {130.7, 23.81, 6.444}, {0.154, 0.535, 0.445}},
      {O, 0, {5.033, 1.170, 0.380}, {-0.1, 0.4, 0.7}},
      {O, 1, {5.033, 1.170, 0.380}, {0.156, 0.608, 0.392}},
      {O, 2, {1.2}, {1.0}},
      {O, 3, {0.9}, {1.0}},
      {H1, 0, {3.425, 0.624, 0.169}, {0.154, 0.535, 0.445}},
      {H1, 1, {0.75}, {1.0}},
      {H2, 0, {3.425, 0.624, 0.169}, {0.154, 0.535, 0.445}},
      {H2, 1, {0.75}, {1.0}},
  };
}

struct BlockCase {
  std::string name;
  std::function<void()> load;  // puts the basis (and orbitals) into VESPILO
  double extent;               // points in a box of this half-width, bohr
};

// Closed-shell water: 5 orthonormal occupied orbitals and one virtual.
inline void load_water_closed() {
  kfix::load_basis(water_spdf());
  kfix::set_closed_shell(kfix::orthonormal_orbitals(5, 7), 5, 1);
}

// Unrestricted water cation-like data: 5 alpha and 4 beta orbitals.
inline void load_water_unrestricted() {
  kfix::load_basis(water_spdf());
  const std::vector<double> Ca = kfix::orthonormal_orbitals(5, 21);
  const std::vector<double> Cb = kfix::orthonormal_orbitals(4, 22);
  kfix::set_unrestricted(Ca, 5, Cb, 4);
}

inline void load_benzene() {
  VESPILO = Vespilo{};
  bench::SEED = 12345u;
  bench::build_benzene(false);
}

inline std::vector<BlockCase> closed_cases() {
  return {{"benzene 6-31G*", load_benzene, 6.0}, {"water spdf", load_water_closed, 3.5}};
}

struct Points {
  std::vector<double> x, y, z;
};

inline Points random_points(int n, double extent, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-extent, extent);
  Points P;
  for (int p = 0; p < n; ++p) {
    P.x.push_back(u(gen));
    P.y.push_back(u(gen));
    P.z.push_back(0.6 * u(gen));
  }
  return P;
}

// Runs f on the AVX2/FMA path (where the machine has it) and on the portable
// one, leaving the best path set.
inline void on_each_path(const std::function<void(const char*)>& f) {
  set_block_path(BlockPath::Best);
  f(block_path_avx2() ? "AVX2/FMA" : "portable (no AVX2/FMA here)");
  set_block_path(BlockPath::Portable);
  f("portable");
  set_block_path(BlockPath::Best);
}

}  // namespace karvo::data::testing_support
