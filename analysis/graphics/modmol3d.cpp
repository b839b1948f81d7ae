/*
 * Draws atoms as spheres and, unless SCALE is negative, sticks between pairs whose distance fits
 * their radii. A first pass resolves each symbol to a row of the element table and stores the row
 * and the sphere radius per atom; the sphere and bond passes then work from those two arrays. An
 * atom with row -1 takes part in neither. The sticks need the sphere radii because they start and
 * end on the sphere surfaces.
 */
#include "analysis/graphics/modmol3d.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/graphics/prim3d.h"
#include "runtime/format.h"

namespace karvo::graphics {

const std::array<AtomCodeRow, N_ATOM_CODE_ROWS> ATOM_CODE_TABLE = {{
    {"H ", 0.31f, 22}, {"HE", 0.28f, 36}, {"LI", 1.28f, 40}, {"BE", 0.96f, 41}, {"B ", 0.83f, 39},
    {"C ", 0.68f, 23}, {"N ", 0.68f, 24}, {"O ", 0.68f, 25}, {"F ", 0.64f, 33}, {"NE", 1.5f, 36},
    {"NA", 1.66f, 40}, {"MG", 1.41f, 41}, {"AL", 1.21f, 42}, {"SI", 1.2f, 42}, {"P ", 1.05f, 37},
    {"S ", 1.02f, 38}, {"CL", 0.99f, 33}, {"AR", 1.51f, 36}, {"K ", 2.03f, 40}, {"CA", 1.76f, 41},
    {"SC", 1.7f, 42}, {"TI", 1.6f, 42}, {"V ", 1.53f, 42}, {"CR", 1.39f, 42}, {"MN", 1.61f, 42},
    {"FE", 1.52f, 42}, {"CO", 1.26f, 42}, {"NI", 1.24f, 42}, {"CU", 1.32f, 42}, {"ZN", 1.22f, 42},
    {"GA", 1.22f, 42}, {"GE", 1.17f, 42}, {"AS", 1.21f, 42}, {"SE", 1.22f, 42}, {"BR", 1.21f, 34},
    {"KR", 1.5f, 36}, {"RB", 2.2f, 40}, {"SR", 1.95f, 41}, {"Y ", 1.9f, 42}, {"ZR", 1.75f, 42},
    {"NB", 1.64f, 42}, {"MO", 1.54f, 42}, {"TC", 1.47f, 42}, {"RU", 1.46f, 42}, {"RH", 1.45f, 42},
    {"PD", 1.39f, 42}, {"AG", 1.45f, 42}, {"CD", 1.44f, 42}, {"IN", 1.42f, 42}, {"SN", 1.39f, 42},
    {"SB", 1.39f, 42}, {"TE", 1.47f, 42}, {"I ", 1.4f, 35}, {"XE", 1.5f, 36}, {"CS", 2.44f, 40},
    {"BA", 2.15f, 41}, {"LA", 2.07f, 42}, {"CE", 2.04f, 42}, {"PR", 2.03f, 42}, {"ND", 2.01f, 42},
    {"PM", 1.99f, 42}, {"SM", 1.98f, 42}, {"EU", 1.98f, 42}, {"GD", 1.96f, 42}, {"TB", 1.94f, 42},
    {"DY", 1.92f, 42}, {"HO", 1.92f, 42}, {"ER", 1.89f, 42}, {"TM", 1.9f, 42}, {"YB", 1.87f, 42},
    {"LU", 1.87f, 42}, {"HF", 1.75f, 42}, {"TA", 1.7f, 42}, {"W ", 1.62f, 42}, {"RE", 1.51f, 42},
    {"OS", 1.44f, 42}, {"IR", 1.41f, 42}, {"PT", 1.36f, 42}, {"AU", 1.5f, 42}, {"HG", 1.32f, 42},
    {"TL", 1.45f, 42}, {"PB", 1.46f, 42}, {"BI", 1.48f, 42}, {"PO", 1.4f, 42}, {"AT", 1.21f, 42},
    {"RN", 1.5f, 36}, {"FR", 2.6f, 40}, {"RA", 2.21f, 41}, {"AC", 2.15f, 42}, {"TH", 2.06f, 42},
    {"PA", 2.0f, 42}, {"U ", 1.96f, 42}, {"NP", 1.9f, 42}, {"PU", 1.87f, 42}, {"AM", 1.8f, 42},
    {"CM", 1.69f, 42}, {"BK", 1.54f, 42}, {"CF", 1.83f, 42}, {"ES", 1.5f, 42}, {"FM", 1.5f, 42},
    {"MD", 1.5f, 42}, {"NO", 1.5f, 42}, {"LR", 1.5f, 42}, {"RF", 1.5f, 42}, {"DB", 1.5f, 42},
    {"SG", 1.5f, 42}, {"BH", 1.5f, 42}, {"HS", 1.5f, 42}, {"MT", 1.5f, 42}, {"DS", 1.5f, 42},
    {"RG", 1.5f, 42}, {"CN", 1.5f, 42}, {"UT", 1.5f, 42}, {"FL", 1.5f, 42}, {"UP", 1.5f, 42},
    {"LV", 1.5f, 42}, {"US", 1.5f, 42}, {"UO", 1.5f, 36}, {"BQ", 0.2f, 12},
}};

namespace {

// Row of an atom, -1 when it is left out or matches no row.
int atom_row(const std::string& sym, bool hyd) {
  // The key is padded with a blank like the table entries, and a digit in second place is dropped,
  // so "C1" is looked up as "C ". The comparison is exact, so a lower-case symbol finds no row.
  char key[2] = {' ', ' '};
  if (!sym.empty()) key[0] = sym[0];
  if (sym.size() > 1) key[1] = sym[1];
  if (key[1] >= '0' && key[1] <= '9') key[1] = ' ';
  if (key[0] == 'X' || (!hyd && key[0] == 'H')) return -1;
  for (int r = 0; r < N_ATOM_CODE_ROWS; ++r)
    if (ATOM_CODE_TABLE[r].sym[0] == key[0] && ATOM_CODE_TABLE[r].sym[1] == key[1]) return r;
  return -1;
}

// The label brings its own leading blank, since nothing is put between the count and the text.
void census(int n, const char* what) {
  const std::string line = "| plotted " + rt::fmt_i(n, 5) + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

void MODMOL3D(const std::vector<std::string>& SYM, const double* XYZ, int N, double SCALE, bool HYD,
              bool BOHR, int SEL1, int SEL2) {
  // A zero scale ends the call before the census lines, so nothing is drawn or printed.
  if (std::fabs(SCALE) < 1e-6) return;
  const double bohr = data::PHYS_CONST.bohr_angstrom;
  const double scale = std::fabs(SCALE);
  std::vector<int> row(N > 0 ? N : 0);
  std::vector<double> sphere(row.size());
  // SYM must hold at least N symbols. An atom without a row keeps a sphere radius of 0, which is
  // not read later.
  for (int i = 0; i < N; ++i) {
    row[i] = atom_row(SYM[i], HYD);
    if (row[i] < 0) continue;
    sphere[i] = double(ATOM_CODE_TABLE[row[i]].radius) * scale;
    if (BOHR) sphere[i] /= bohr;
  }

  // The spheres are cut down to the two chosen atoms only when both selectors are set; a single
  // selector limits the bonds but not the spheres.
  const bool every_sphere = SEL1 == 0 || SEL2 == 0;
  int spheres = 0;
  for (int i = 1; i <= N; ++i) {
    if (!every_sphere && i != SEL1 && i != SEL2) continue;
    if (row[i - 1] < 0) continue;
    const double* p = XYZ + 3 * (i - 1);
    PRIM3D(p[0], p[1], p[2], ATOM_CODE_TABLE[row[i - 1]].code, sphere[i - 1]);
    ++spheres;
  }
  census(spheres, " atoms");
  if (SCALE < 0.0) return;

  int bonds = 0;
  for (int i = 1; i <= N - 1; ++i) {
    // Pairs run with i below j, so SEL1 picks the lower atom number of a bond and SEL2 the higher
    // one.
    if (SEL1 != 0 && i != SEL1) continue;
    if (row[i - 1] < 0) continue;
    const double* a = XYZ + 3 * (i - 1);
    for (int j = i + 1; j <= N; ++j) {
      if (SEL2 != 0 && j != SEL2) continue;
      if (row[j - 1] < 0) continue;
      const double* b = XYZ + 3 * (j - 1);
      // The window uses the table radii without SCALE, so resizing the spheres does not change
      // which bonds are found. Two carbons add up to 1.36, which allows 1.02 to 1.70 Angstrom; a
      // pair at 1.54 is bonded.
      double lo = 0.75 * (double(ATOM_CODE_TABLE[row[i - 1]].radius) + double(ATOM_CODE_TABLE[row[j - 1]].radius));
      double hi = 1.25 * (double(ATOM_CODE_TABLE[row[i - 1]].radius) + double(ATOM_CODE_TABLE[row[j - 1]].radius));
      if (BOHR) {
        lo /= bohr;
        hi /= bohr;
      }
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double d = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      // lo is above zero for every pair of rows, so coincident atoms are dropped here, before the
      // divisions by d.
      if (d < lo || d > hi) continue;
      // Fractions of the bond that lie inside each sphere: with a radius of 0.2 and d 1.6, si is
      // 0.125 and the stick starts an eighth of the way along.
      const double si = sphere[i - 1] / d, sj = sphere[j - 1] / d;
      PRIM3D(a[0] + si * u[0], a[1] + si * u[1], a[2] + si * u[2], 0, 0.0);
      PRIM3D(b[0] - sj * u[0], b[1] - sj * u[1], b[2] - sj * u[2], 7, 20.0 * scale);
      ++bonds;
    }
  }
  census(bonds, " bonds");
}

}  // namespace karvo::graphics
