// The representation matrices of the fixed generators of the cubic and
// icosahedral groups T, Td, O and I: one table read by both point-group
// modules (WESKAR's and TESKARO's), which print their own generator names.
//
// Every matrix is given by rows.  Generator g (0 or 1) of a group is the
// Cartesian matrix cart[g]; its representation is the concatenation, in
// irrep order, of one dims[k] x dims[k] block per irrep (rep[g]).
#pragma once
#include <array>
#include <string_view>

namespace karvo::weskar {

enum class FixedGroupKind { T, TD, O, I };

struct FixedGroup {
  int nirr = 0;
  std::array<std::string_view, 5> labels{};
  std::array<int, 5> dims{};
  std::array<std::array<double, 9>, 2> cart{};
  std::array<std::array<double, 60>, 2> rep{};
  // Irrep k's block (0-based k) of generator g, by rows.
  const double* block(int g, int k) const;
};

const FixedGroup& fixed_group(FixedGroupKind kind);

}  // namespace karvo::weskar
