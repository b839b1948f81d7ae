// The bond current strength program: start-up, loading, the extra centres,
// the orbital selection, the graphic file with the molecular model or the
// external current grid, the atom pairs and atom planes, and the walk over
// them.
//
// Index base: atom (centre) numbers, pair numbers and orbital numbers count
// from 1, as the user types them and the listing shows them; the containers
// below hold number k at slot k - 1.
#pragma once
#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "programs/zorvik/centres.h"
#include "programs/zorvik/settings.h"

namespace karvo::zorvik {

inline constexpr int PAIR_CAPACITY = 1000;

// PAIR_LIST: room for the capacity and the one requested pair.
struct PairList {
  int count = 0;
  std::vector<double> MID = std::vector<double>(3 * (PAIR_CAPACITY + 1));
  std::vector<double> DIST = std::vector<double>(PAIR_CAPACITY + 1);
  std::vector<int> IA = std::vector<int>(PAIR_CAPACITY + 1);
  std::vector<int> IB = std::vector<int>(PAIR_CAPACITY + 1);
};


// What the plane stages get for one pair or atom plane.
struct PlaneTask {
  bool pair = false;
  int number = 0;                  // pair number in PAIR_LIST (0 for an atom plane)
  int A = 0, B = 0;                // atom numbers of a pair
  double d = 0.0;                  // its distance (bohr)
  std::array<double, 3> n{}, c{};  // plane normal and plane point (molecular frame)
};

struct ZorvikRun;
struct PlaneWork;
// The stages of one plane: the cross-section and its values, then the domains
// and the flux.
void process_plane(ZorvikRun& run, const PlaneTask& task);

// What one run holds from start to end.
struct ZorvikRun {
  ZorvikSettings s;
  CentreList centres;
  GceGrid gce;
  bool with_gce = false;
  PairList pairs;
  std::array<double, 3> b{}, e1{}, e2{};  // atom-plane directions
  char answer = '\0';  // shared by every "next pair?" question; no letter at first
  std::istream* in = nullptr;
  std::shared_ptr<PlaneWork> work;  // the plane work areas, made at the first plane
  // Called for each pair or plane the walk processes.
  std::function<void(ZorvikRun&, const PlaneTask&)> stage = process_plane;
};

// The atom pairs of the distance window [s.DMIN, s.DMAX], in the order of the
// first atom, then the second; with -conto each is listed and may be turned
// round.  Stops (exit 1) past CAPACITY pairs.
void COPPIE(const std::vector<std::string>& SYM, const double* XYZ, int NCENT, double* MID, int& COUNT,
            double* DIST, int* IA, int* IB, double BOHR, int CAPACITY, const ZorvikSettings& s,
            std::istream& in);

// Applies MO_SEL_LIST to the data module's occupied-orbital flags.
void apply_orbital_selection(const ZorvikSettings& s);

// The whole run, the questions answered from in; run keeps what the run
// built (settings, centres, pairs), which the later stages read.
int ZORVIK_MAIN(int argc, char** argv, std::istream& in, ZorvikRun& run);
int zorvik_main(int argc, char** argv);  // on standard input

}  // namespace karvo::zorvik
