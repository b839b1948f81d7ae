// The monomial order of the engine: the 165 Cartesian monomials x^i y^j z^k
// of degree 0 to 8, by degree; within a degree by the partition of the
// degree into three parts (largest first, partitions in decreasing
// lexicographic order); within a partition by the axis where the largest
// part first occurs, then decreasingly in (i, j, k).  Monomials 0..34 are the
// basis-function types s .. g of the molecule file (type code - 1).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

namespace karvo::pormeld {

inline constexpr int NMONO = 165;
inline constexpr int NTYPE = 35;   // s, p, d, f, g
inline constexpr int NTYPE_F = 20; // s, p, d, f: what can be differentiated

struct MonomialTables {
  std::array<std::array<int8_t, 3>, NMONO> exps{};
  // Number of x^i y^j z^k, i, j, k <= 8, i + j + k <= 8; -1 otherwise.
  std::array<std::array<std::array<int16_t, 9>, 9>, 9> index{};
  // Type t (0..34) with the exponent of pass s (1..6: x lowered, x raised, y
  // lowered, ...) moved by one: the monomial, or -1 below zero.
  std::array<std::array<int16_t, 7>, NTYPE> raise_lower{};
};

constexpr MonomialTables make_monomials() {
  MonomialTables t{};
  for (auto& a : t.index)
    for (auto& b : a)
      for (auto& c : b) c = -1;
  int m = 0;
  for (int n = 0; n <= 8; ++n) {
    // Partitions p0 >= p1 >= p2 of n, decreasing lexicographically.
    for (int p0 = n; p0 >= 0; --p0)
      for (int p1 = std::min(p0, n - p0); p1 >= 0; --p1) {
        const int p2 = n - p0 - p1;
        if (p2 < 0 || p2 > p1) continue;
        // Its distinct permutations, by the axis of the first largest part,
        // then decreasing (i, j, k).
        for (int axis = 0; axis < 3; ++axis)
          for (int i = 8; i >= 0; --i)
            for (int j = 8; j >= 0; --j) {
              const int k = n - i - j;
              if (k < 0) continue;
              const int e[3] = {i, j, k};
              int s[3] = {i, j, k};
              // sort descending
              for (int a = 0; a < 3; ++a)
                for (int b = a + 1; b < 3; ++b)
                  if (s[b] > s[a]) {
                    const int x = s[a];
                    s[a] = s[b];
                    s[b] = x;
                  }
              if (s[0] != p0 || s[1] != p1 || s[2] != p2) continue;
              int first = 0;
              while (e[first] != p0) ++first;
              if (first != axis) continue;
              t.exps[std::size_t(m)] = {int8_t(i), int8_t(j), int8_t(k)};
              t.index[std::size_t(i)][std::size_t(j)][std::size_t(k)] = int16_t(m);
              ++m;
            }
      }
  }
  for (int ty = 0; ty < NTYPE; ++ty) {
    t.raise_lower[std::size_t(ty)][0] = -1;
    for (int s = 1; s <= 6; ++s) {
      int e[3] = {t.exps[std::size_t(ty)][0], t.exps[std::size_t(ty)][1], t.exps[std::size_t(ty)][2]};
      const int axis = (s - 1) / 2;
      e[axis] += (s % 2 == 1) ? -1 : 1;
      t.raise_lower[std::size_t(ty)][std::size_t(s)] =
          e[axis] < 0 ? int16_t(-1) : t.index[std::size_t(e[0])][std::size_t(e[1])][std::size_t(e[2])];
    }
  }
  return t;
}

inline constexpr MonomialTables MONO = make_monomials();

inline constexpr int mono_index(int i, int j, int k) {
  return MONO.index[std::size_t(i)][std::size_t(j)][std::size_t(k)];
}
inline constexpr int degree(int m) {
  return MONO.exps[std::size_t(m)][0] + MONO.exps[std::size_t(m)][1] + MONO.exps[std::size_t(m)][2];
}

}  // namespace karvo::pormeld
