// The J-map program: start-up, loading, the orbital selection, the graphic
// file with the molecular model or the external current grid, the atom
// pairs and atom planes, and for each processed item the bond turned onto
// z, the stagnation graph round it on request and the arrow map of the
// induced current.
//
// Index base: atom, pair and orbital numbers count from 1, as the user types
// them and the listing shows them; the containers hold number k at slot
// k - 1.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "programs/quelt/settings.h"
#include "programs/zorvik/centres.h"

namespace karvo::quelt {

inline constexpr int PAIR_CAPACITY = 1000;

// The pair table: room for the capacity and the special pair.
struct PairTable {
  int count = 0;
  std::vector<double> MID = std::vector<double>(3 * (PAIR_CAPACITY + 1));
  std::vector<double> LEN = std::vector<double>(PAIR_CAPACITY + 1);
  std::vector<int> IA = std::vector<int>(PAIR_CAPACITY + 1);
  std::vector<int> IB = std::vector<int>(PAIR_CAPACITY + 1);
};

// The atom pairs of the distance window [dmin, dmax] (both bounds in), in
// the order of the first atom, then the second; atoms whose symbol begins
// with a lower-case x take part in none.  Fewer than two atoms leave COUNT
// as it is.  Stops (exit 1) past CAPACITY pairs.
void COPPIE_QUELT(const std::vector<std::string>& SYM, const double* XYZ, int NATOM, double* MID, int& COUNT,
                  double* LEN, int* IA, int* IB, double BOHR, int CAPACITY, double dmin, double dmax);

// The per-atom plane directions: b = B made unit, e1 and e2 unit vectors
// perpendicular to it and to each other.
void atom_plane_vectors(const std::array<double, 3>& B, std::array<double, 3>& b, std::array<double, 3>& e1,
                        std::array<double, 3>& e2);

// One item as the walk processes it.
struct Item {
  int index = 0;
  bool pair = false;        // a pair (the special pair included), else an atom plane
  bool special = false;     // the single atom's pair: no direction
  int A = 0, B = 0;         // atoms of a pair; A the atom of a plane
  std::array<double, 3> n{}, c{};
};

// What one run holds from start to end.
struct QueltRun {
  QueltSettings s;
  zorvik::GceGrid gce;
  bool with_gce = false;
  PairTable pairs;
  int special = 0;
  std::array<double, 3> b{}, e1{}, e2{};
  char answer = '\0';  // neither "n" nor "N" at first
  std::vector<int> processed;  // the items that reached their arrow map
  // The arrow map of an item; the box is the atoms' widened by 2 bohr.
  std::function<void(QueltRun&, const Item&, double*, double*)> arrow_map;
};

// The arrow map through FRE3D or FRE3D_GCE, on copies of the field and the
// gauge origin.
void draw_arrow_map(QueltRun& run, const Item& item, double* RI, double* RF);

// The whole run; the questions are read from standard input.
int QUELT_MAIN(int argc, char** argv, QueltRun& run);
int quelt_main(int argc, char** argv);

}  // namespace karvo::quelt
