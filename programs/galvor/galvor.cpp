// GALVOR's run: banner, argument, load, neighbour counts and census, the
// core stage, the pi stage and the orbital list.
#include "programs/galvor/galvor.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/protect.h"
#include "runtime/stop.h"

namespace karvo::galvor {
namespace {

using data::VESPILO;

// Finds the core and pi orbitals among the occupied ones and writes the pi list. GALVOR_MAIN loads
// the data into the shared VESPILO first, since everything after that reads it, and derives both
// counts from the neighbours of each atom unless the argument gives the pi count. It scores each
// orbital by its largest density at the nuclei and takes the highest as core, then scores the
// others at the bond midpoints and takes the lowest as pi. For each score select_alone must come
// before density, because the kernels sum the orbitals marked in SEL.
void sort(std::vector<double>& VALUE, std::vector<int>& ORDER, int N, bool down) {
  for (int i = 1; i <= N; ++i) ORDER[std::size_t(i)] = i;
  for (int i = 1; i <= N - 1; ++i) {
    int best = i;
    for (int j = i + 1; j <= N; ++j)
      if (down ? VALUE[std::size_t(j)] > VALUE[std::size_t(best)] : VALUE[std::size_t(j)] < VALUE[std::size_t(best)])
        best = j;
    if (best != i) {
      std::swap(VALUE[std::size_t(i)], VALUE[std::size_t(best)]);
      std::swap(ORDER[std::size_t(i)], ORDER[std::size_t(best)]);
    }
  }
}

// Both limits are strict: a distance of exactly 1.5 or 3.0 is no bond.
bool bonded(double d) { return d > 1.5 && d < 3.0; }

double distance(int i, int j) {
  double s = 0.0;
  for (int a = 0; a < 3; ++a) {
    // i and j count from 1 while COORD counts from 0, hence the shift.
    const double d = data::COORD(a, i - 1) - data::COORD(a, j - 1);
    s += d * d;
  }
  return std::sqrt(s);
}

// Only orbital k (1-based) in the sums of the density kernels.
void select_alone(int k) {
  // Clearing every mark first drops the orbital of the previous call; k must lie in 1..NOCC. The
  // marks stay set until the next call.
  for (int m = 0; m < VESPILO.counts.NOCC; ++m) VESPILO.mos.SEL[std::size_t(m)] = 0;
  VESPILO.mos.SEL[std::size_t(k - 1)] = 1;
}

double density(double x, double y, double z) {
  double rho[20], spin[20];
  if (VESPILO.counts.RCS) {
    data::RODR(x, y, z, rho, 0);
  } else if (VESPILO.counts.UNR) {
    data::URODRX(x, y, z, rho, spin, 0);
  } else {
    rt::lprint("Unknown wave function");
    rt::stop(1);
  }
  // A NaN would fail the test r > best in the callers and leave the score at 0, which the pi stage
  // ranks as the best candidate, so the run stops here instead.
  if (!std::isfinite(rho[0])) {
    rt::lprint("GALVOR: the orbital density at the point", x, y, z, "is not finite");
    rt::stop(1);
  }
  return rho[0];
}

// The argument: "-" alone, or an integer read in free form.
struct Argument {
  // minus is set only for a lone "-". An argument such as "-4" sets count with n = -4, and
  // GALVOR_MAIN splits off the sign.
  bool given = false, minus = false, count = false;
  int n = 0;
};

Argument argument(int argc, char** argv) {
  Argument a;
  if (argc < 2) return a;
  a.given = true;
  std::string s(argv[1]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Blanks at the end have been cut by now, so "-  " counts as a lone minus too.
  if (s == "-") {
    a.minus = true;
    return a;
  }
  std::istringstream in(s);
  rt::ListReader r(in, 0, "the command-line argument " + std::string(argv[1]));
  std::int32_t v = 0;
  if (!r.read_int(v, "a count of pi orbitals, or -")) {
    rt::lprint("GALVOR: the argument " + std::string(argv[1]) + " is neither - nor an integer");
    rt::stop(1);
  }
  a.count = true;
  a.n = v;
  return a;
}

}  // namespace

void SORTDOWN(std::vector<double>& VALUE, std::vector<int>& ORDER, int N) { sort(VALUE, ORDER, N, true); }
void SORTUP(std::vector<double>& VALUE, std::vector<int>& ORDER, int N) { sort(VALUE, ORDER, N, false); }

bool is_element(const std::string& label, char element) {
  // The length test comes first so that label[1] is read only when it exists.
  return label.size() >= 2 && label[0] == element && label[1] >= '0' && label[1] <= '9';
}

int GALVOR_MAIN(int argc, char** argv) {
  rt::lprint("*************************");
  rt::lprint("*      G A L V O R      *");
  rt::lprint("*************************");
  rt::lprint("Version: 23 Apr 2023 - 10:42");
  rt::lprint("GALVOR    : write PIG file");
  rt::lprint("GALVOR -  : write SIG file");
  rt::lprint("GALVOR  n : write PIG file with n indices");
  rt::lprint("GALVOR -n : write SIG file with n indices");

  // The argument is read before the load, so a bad one stops the run early.
  const Argument arg = argument(argc, argv);
  data::carica();
  const int NATOM = VESPILO.counts.NATOM, NOCC = VESPILO.counts.NOCC;
  const std::vector<std::string>& label = VESPILO.atoms.SYMB;
  auto is = [&](int i, char e) { return is_element(label[std::size_t(i - 1)], e); };

  // Each pair is visited from both sides, so a bond counts once for each of its atoms.
  std::vector<int> NBCOUNT(std::size_t(NATOM) + 1, 0);
  for (int i = 1; i <= NATOM; ++i)
    for (int j = 1; j <= NATOM; ++j)
      if (j != i && bonded(distance(i, j))) ++NBCOUNT[std::size_t(i)];

  // tally adds up what the atoms bring to the pi system: 2 for a carbon with two neighbours, 1 for
  // a carbon with three, a nitrogen with two or an oxygen with one. Every C, N and O counts in
  // NCORE whatever its neighbours.
  int hyd = 0, c2 = 0, c3 = 0, c4 = 0, n2 = 0, n3 = 0, n4 = 0, o1 = 0, o2 = 0, NCORE = 0, tally = 0;
  for (int i = 1; i <= NATOM; ++i) {
    const int nb = NBCOUNT[std::size_t(i)];
    if (is(i, 'H')) {
      ++hyd;
    } else if (is(i, 'C')) {
      ++NCORE;
      if (nb == 2) ++c2, tally += 2;
      if (nb == 3) ++c3, tally += 1;
      if (nb == 4) ++c4;
    } else if (is(i, 'N')) {
      ++NCORE;
      if (nb == 2) ++n2, tally += 1;
      if (nb == 3) ++n3;
      if (nb == 4) ++n4;
    } else if (is(i, 'O')) {
      ++NCORE;
      if (nb == 1) ++o1, tally += 1;
      if (nb == 2) ++o2;
    }
  }
  // Two contributions make one pi orbital, and an odd tally rounds down: six carbons with three
  // neighbours give 3, a tally of 3 gives 1.
  int NPI = tally / 2;
  bool minus = false;
  if (arg.minus) minus = true;
  if (arg.count) {
    // A count in the argument replaces the tally, and its sign only chooses the file.
    NPI = arg.n;
    if (NPI < 0) {
      NPI = -NPI;
      minus = true;
    }
  }

  rt::lprint("Number of atoms     ", NATOM);
  const std::pair<const char*, int> census[] = {
      {"Number of Hydrogen  ", hyd}, {"Number of Carbon-2  ", c2}, {"Number of Carbon-3  ", c3},
      {"Number of Carbon-4  ", c4},  {"Number of Nitrogen-2", n2}, {"Number of Nitrogen-3", n3},
      {"Number of Nitrogen-4", n4},  {"Number of Oxygen-1  ", o1}, {"Number of Oxygen-2  ", o2}};
  for (const auto& [what, n] : census)
    if (n != 0) rt::lprint(what, n);
  rt::lprint("Number of core MOs  ", NCORE);
  rt::lprint("Number of p-orbitals", NPI);
  // The stages read sorted positions up to these counts.
  if (NCORE > NOCC || NPI > NOCC) {
    const bool core = NCORE > NOCC;
    rt::lprint("GALVOR: " + std::to_string(core ? NCORE : NPI) + (core ? " core MOs" : " p-orbitals") +
               " are more than the " + std::to_string(NOCC) + " occupied MOs");
    rt::stop(1);
  }

  // MO_CLASS is indexed by orbital number: 0 open, -1 core, 1 pi. MO_SCORE starts that way too,
  // but after a sort it goes by position, and MO_ORDER then names the orbital at each position.
  std::vector<int> MO_CLASS(std::size_t(NOCC) + 1, 0), MO_ORDER(std::size_t(NOCC) + 1, 0);
  std::vector<double> MO_SCORE(std::size_t(NOCC) + 1, 0.0);
  for (int k = 1; k <= NOCC; ++k) {
    select_alone(k);
    double best = 0.0;
    for (int i = 1; i <= NATOM; ++i) {
      const double r = density(data::COORD(0, i - 1), data::COORD(1, i - 1), data::COORD(2, i - 1));
      if (r > best) best = r;
    }
    MO_SCORE[std::size_t(k)] = best;
  }
  SORTDOWN(MO_SCORE, MO_ORDER, NOCC);
  rt::lprint("core orbitals are:");
  for (int i = 1; i <= NCORE; ++i) {
    rt::lprint(i, MO_ORDER[std::size_t(i)], MO_SCORE[std::size_t(i)]);
    MO_CLASS[std::size_t(MO_ORDER[std::size_t(i)])] = -1;
  }
  // Leaves before any file is opened, so an earlier PIG or SIG stays.
  if (NPI == 0) return 0;

  // Hydrogen and four-neighbour carbon or nitrogen take no part in pi bonds, so bonds to them are
  // not sampled.
  auto eligible = [&](int i) {
    const int nb = NBCOUNT[std::size_t(i)];
    return !(is(i, 'H') || (is(i, 'C') && nb == 4) || (is(i, 'N') && nb == 4));
  };
  for (int k = 1; k <= NOCC; ++k) {
    if (MO_CLASS[std::size_t(k)] != 0) {
      // The large score sends core orbitals to the end of the ascending sort. They are reached
      // only when NPI exceeds NOCC - NCORE. Every entry is written anew here because SORTDOWN has
      // permuted the table.
      MO_SCORE[std::size_t(k)] = 1e6;
      continue;
    }
    select_alone(k);
    double best = 0.0;
    for (int i = 1; i <= NATOM; ++i) {
      if (!eligible(i)) continue;
      // Starting at i + 1 visits each bond once, as both directions share a midpoint.
      for (int j = i + 1; j <= NATOM; ++j) {
        if (!eligible(j) || !bonded(distance(i, j))) continue;
        double m[3];
        for (int a = 0; a < 3; ++a) m[a] = (data::COORD(a, i - 1) + data::COORD(a, j - 1)) / 2.0;
        const double r = density(m[0], m[1], m[2]);
        if (r > best) best = r;
      }
    }
    MO_SCORE[std::size_t(k)] = best;
  }
  SORTUP(MO_SCORE, MO_ORDER, NOCC);
  rt::lprint("pi-orbitals are:");
  for (int i = 1; i <= NPI; ++i) {
    const int k = MO_ORDER[std::size_t(i)];
    const double v = MO_SCORE[std::size_t(i)];
    // A pi orbital has a node at the midpoint, so a larger density is marked for the user; the
    // orbital is listed all the same.
    if (v > 1e-9)
      rt::lprint(i, k, v, " please check");
    else
      rt::lprint(i, k, v);
    MO_CLASS[std::size_t(k)] = 1;
  }

  const std::string name = minus ? "SIG" : "PIG";
  // The first entry is the count, negative for SIG. The orbital numbers follow in ascending order,
  // not by score, because the loop runs over k.
  std::string text = rt::ld(minus ? -NPI : NPI);
  for (int k = 1; k <= NOCC; ++k)
    if (MO_CLASS[std::size_t(k)] == 1) text += rt::ld(k);
  // The text goes to a temporary path and takes the real name only at commit, so a failed write
  // leaves the earlier list in place.
  rt::ProtectedPath file(name);
  std::ofstream f(file.temp_path(), std::ios::binary);
  f << text;
  // Closing before the test flushes the buffer, so an error in the last write also shows in the
  // stream state.
  f.close();
  if (!f) {
    rt::lprint("GALVOR: I/O error writing " + name);
    rt::stop(1);
  }
  file.commit();
  return 0;
}

}  // namespace karvo::galvor
