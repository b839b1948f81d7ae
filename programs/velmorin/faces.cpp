/*
 * Turns a text list of bonds into the closed rings of the bond graph and, on request, writes them
 * to a file as lines of atom names. BOND_FACES drives the steps in a fixed order: count and read
 * the bonds, number the atoms, build the neighbour table, then search for rings. Atoms are
 * numbered from 1 throughout, leaving 0 free to mean "none" in lookups and empty table slots.
 * SEG_CROSS stands apart as a geometric test on two segments.
 */
#include "programs/velmorin/faces.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "analysis/data/freeinp.h"
#include "analysis/graphics/textunit.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::velmorin::faces {

namespace {

constexpr int kFaceUnit = 1;

// Fills with blanks up to width. A longer name is returned whole, not cut.
std::string padded(const std::string& s, int width) {
  return int(s.size()) >= width ? s : s + std::string(std::size_t(width - int(s.size())), ' ');
}

bool exists(const std::string& name) {
  std::error_code ec;
  // The error-code form returns false on a failed lookup instead of throwing. A directory does not
  // count as a file either.
  return std::filesystem::is_regular_file(name, ec);
}

// Calls f(first, second) for each line of exactly two fields, in capitals.
template <class F>
void each_bond(const std::string& name, F f) {
  std::ifstream in(name);
  if (!in) {
    rt::fput("(A, A)", "file not found: ", name);
    rt::stop(1);
  }
  data::FreeInp fi(10000);
  for (;;) {
    int ieof = 0;
    const int nf = fi.RDLINE(in, ieof, 1);
    if (ieof != 0) break;
    // Blank lines and lines with another number of fields are passed over silently.
    if (nf == 2) f(std::string(fi.field(1)), std::string(fi.field(2)));
  }
}

// Returns the position counted from 1, or 0 when the name is absent. The search runs backwards, so
// a repeated name would give its last position.
int position(const std::vector<std::string>& atoms, const std::string& name) {
  for (int j = int(atoms.size()); j >= 1; --j)
    if (atoms[std::size_t(j - 1)] == name) return j;
  return 0;
}

}  // namespace

void COUNT_BONDS(int& ierr, const std::string& bond_file, int& nbonds) {
  nbonds = 0;
  if (!exists(bond_file)) {
    rt::fput("(A, A)", "file not found: ", bond_file);
    ierr = 1;
    return;
  }
  ierr = 0;
  // Counting and reading share each_bond, so both apply the same rule for what a bond line is.
  each_bond(bond_file, [&](const std::string&, const std::string&) { ++nbonds; });
}

void READ_BONDS(const std::string& bond_file, int nbonds, BondPairs& pairs, int) {
  pairs.clear();
  each_bond(bond_file, [&](const std::string& a, const std::string& b) {
    // nbonds is a ceiling: further bonds in the file are ignored.
    if (int(pairs.size()) < nbonds) pairs.push_back({a, b});
  });
}

void LIST_ATOMS(int& ierr, int nbonds, const BondPairs& pairs, int& natoms, int limit,
                std::vector<std::string>& atoms, int) {
  ierr = 0;
  atoms.clear();
  natoms = 0;
  for (int b = 0; b < nbonds && b < int(pairs.size()); ++b)
    for (const std::string& n : pairs[std::size_t(b)]) {
      // Atoms are numbered by first appearance: the bonds A-B and B-C give A = 1, B = 2, C = 3.
      // Each name is kept once, so its number is unique.
      if (position(atoms, n) != 0) continue;
      if (natoms >= limit) {
        rt::lprint("too many atoms, max is ", limit);
        rt::lprint("a dinamic allocation could be useful");
        ierr = 2;
        return;
      }
      atoms.push_back(n);
      ++natoms;
    }
}

// In each row, entry 0 is the number of neighbours and entries 1 to 4 their atom numbers. A fifth
// neighbour stops the program, and a bond listed twice takes two entries.
void BOND_NEIGHBOURS(Neighbours& tab, const std::vector<std::string>& atoms, int natoms,
                     const BondPairs& pairs, int nbonds, int width) {
  tab.assign(std::size_t(natoms), std::array<int, 5>{});
  for (int i = 1; i <= natoms; ++i) {
    const std::string& me = atoms[std::size_t(i - 1)];
    auto& row = tab[std::size_t(i - 1)];
    for (int b = 0; b < nbonds; ++b)
      for (int e = 0; e < 2; ++e) {
        if (pairs[std::size_t(b)][std::size_t(e)] != me) continue;
        const int j = position(atoms, pairs[std::size_t(b)][std::size_t(1 - e)]);
        if (row[0] == 4) {
          rt::lprint("ocho atomo con num_leg>4", i, padded(me, width), row[0] + 1);
          rt::stop(1);
        }
        ++row[0];
        row[std::size_t(row[0])] = j;
      }
  }
}

// Tells whether two rings of n atoms are the same, whatever their starting atom and direction. For
// A = 1 2 3 4 and B = 3 2 1 4, A's first atom is third in B, and reading B backwards from there
// gives 1 2 3 4.
bool SAME_CYCLE(int n, const int* A, const int* B) {
  if (n <= 0) return false;
  int t = 0;
  for (int q = 1; q <= n; ++q)
    if (B[q - 1] == A[0]) t = q;
  if (t == 0) return false;
  bool fwd = true, bwd = true;
  for (int q = 0; q < n; ++q) {
    const int f = (t - 1 + q) % n;
    // The remainder of a negative number is negative in C++, so n is added: -1 becomes 3 when n =
    // 4.
    const int b = ((t - 1 - q) % n + n) % n;
    if (B[f] != A[q]) fwd = false;
    if (B[b] != A[q]) bwd = false;
  }
  return fwd || bwd;
}

void CYCLE_DFS(int atom, const Neighbours& tab, std::vector<int>& path, int limit, Faces& faces, int face_limit) {
  // The atom stays on the path when the function returns, by any route, so the caller has to
  // remove it.
  path.push_back(atom);
  // A path of exactly limit atoms may still close into a ring; one atom more ends the search.
  if (int(path.size()) > limit) return;
  const auto& row = tab[std::size_t(atom - 1)];
  for (int slot = 1; slot <= 4; ++slot) {
    const int e = row[std::size_t(slot)];
    if (e == 0) continue;
    bool on_path = false;
    for (int p : path) on_path = on_path || p == e;
    if (!on_path) {
      CYCLE_DFS(e, tab, path, limit, faces, face_limit);
      // Removes the atom that the call above left behind, so the next neighbour starts from the
      // same path.
      path.pop_back();
    } else if (e == path[0] && path.size() >= 3) {
      const int n = int(path.size());
      bool known = false;
      // A ring is met from each of its atoms and in both directions, six times for a triangle, so
      // known ones are skipped.
      for (const auto& f : faces)
        if (int(f.size()) == n && SAME_CYCLE(n, path.data(), f.data())) {
          known = true;
          break;
        }
      if (known) continue;
      if (int(faces.size()) + 1 > face_limit) {
        rt::lprint("too many cycles, max=", face_limit);
        rt::stop(1);
      }
      faces.push_back(path);
    }
  }
}

void FIND_FACES(const Neighbours& tab, int natoms, const std::vector<std::string>& atoms,
                const std::string& face_file, int width, std::istream& in, Faces* found) {
  Faces faces;
  std::vector<int> path;
  for (int a = 1; a <= natoms; ++a) {
    // The previous search leaves its starting atom on the path, which has to be emptied.
    path.clear();
    CYCLE_DFS(a, tab, path, RING_LIMIT, faces, FACE_LIMIT);
  }
  rt::lprint("trovate", int(faces.size()), " facce");
  auto names = [&](const std::vector<int>& f) {
    std::string s;
    for (int a : f) s += padded(atoms[std::size_t(a - 1)], width);
    return s;
  };
  for (std::size_t q = 0; q < faces.size(); ++q)
    rt::fput("(I4, I2, A, A)", int(q + 1), int(faces[q].size()), ": ", names(faces[q]));
  // The caller gets the rings before the question is asked, so they are returned whatever the
  // answer.
  if (found) *found = faces;
  rt::fput("(A, A, A)", exists(face_file) ? "overwrite file: " : "write file: ", face_file, "? y/n");
  std::fflush(stdout);
  std::string line;
  if (!std::getline(in, line)) return;
  const auto p = line.find_first_not_of(' ');
  // Only a small y as the first non-blank character agrees, so "yes" writes the file and "Y" does
  // not. End of input also counts as no.
  if (p == std::string::npos || line[p] != 'y') return;
  graphics::TextUnitScope scope;
  graphics::open_text_unit(kFaceUnit, face_file);
  for (const auto& f : faces) graphics::write_text_line(kFaceUnit, names(f));
  graphics::close_text_unit(kFaceUnit);
}

// Returns 0 and the crossing point in X, or 1 with X untouched. The four points are expected to
// lie in one plane, since that is not tested here.
int SEG_CROSS(const double* A, const double* B, const double* C, const double* D, double* X) {
  double u[3], v[3], w[3];
  for (int c = 0; c < 3; ++c) u[c] = B[c] - A[c], v[c] = D[c] - C[c], w[c] = C[c] - A[c];
  auto cross = [](const double* a, const double* b, double* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
  };
  double n[3], wv[3], wu[3];
  cross(u, v, n);
  const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // Parallel segments and segments of zero length have a zero cross product, which would otherwise
  // be a divisor.
  if (nn == 0.0) return 1;
  cross(w, v, wv);
  cross(w, u, wu);
  // For A = (0,0,0), B = (2,0,0), C = (1,-1,0), D = (1,1,0), nn is 16 and both t and s are 8/16 =
  // 0.5, so X is (1,0,0).
  const double t = (wv[0] * n[0] + wv[1] * n[1] + wv[2] * n[2]) / nn;
  const double s = (wu[0] * n[0] + wu[1] * n[1] + wu[2] * n[2]) / nn;
  // End points count as crossings. The negated form also rejects NaN, which fails every
  // comparison.
  if (!(t >= 0.0 && t <= 1.0 && s >= 0.0 && s <= 1.0)) return 1;
  for (int c = 0; c < 3; ++c) X[c] = A[c] + t * u[c];
  return 0;
}

void BOND_FACES(const std::string& bond_file, const std::string& face_file, std::istream& in) {
  if (!exists(bond_file)) {
    rt::fput("(A, A)", "file not found: ", bond_file);
    rt::stop(1);
  }
  int ierr = 0, nbonds = 0;
  COUNT_BONDS(ierr, bond_file, nbonds);
  BondPairs pairs;
  try {
    pairs.reserve(std::size_t(nbonds));
  } catch (const std::bad_alloc&) {
    rt::lprint("error allocating bonds");
    rt::stop(1);
  }
  READ_BONDS(bond_file, nbonds, pairs, NAME_WIDTH);
  std::vector<std::string> atoms;
  int natoms = 0;
  LIST_ATOMS(ierr, nbonds, pairs, natoms, ATOM_LIMIT, atoms, NAME_WIDTH);
  // Too many atoms ends the run here, before a table is built from an incomplete list.
  if (ierr != 0) rt::stop(1);
  Neighbours tab;
  BOND_NEIGHBOURS(tab, atoms, natoms, pairs, nbonds, NAME_WIDTH);
  rt::fput("(A, I4)", "Number of bonds =", nbonds);
  for (int b = 0; b < nbonds; ++b)
    rt::fput("(I4, 1X, A, A)", b + 1, padded(pairs[std::size_t(b)][0], NAME_WIDTH),
             padded(pairs[std::size_t(b)][1], NAME_WIDTH));
  rt::fput("(A, I4)", "Number of atoms =", natoms);
  for (int a = 0; a < natoms; ++a) rt::fput("(I4, 1X, A)", a + 1, padded(atoms[std::size_t(a)], NAME_WIDTH));
  for (int a = 0; a < natoms; ++a) {
    const auto& r = tab[std::size_t(a)];
    // Unused neighbour places print as 0.
    rt::lprint(a + 1, r[1], r[2], r[3], r[4]);
  }
  FIND_FACES(tab, natoms, atoms, face_file, NAME_WIDTH, in);
}

}  // namespace karvo::velmorin::faces
