/*
 * Reads extra centres and external current grids from text files and builds the axes of an atom
 * plane. Both file readers pull one line at a time through the shared line reader and then convert
 * its fields, so each line must be used up before the next is read. Input they cannot accept ends
 * the program with a printed message.
 */
#include "programs/zorvik/centres.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <string_view>

#include "analysis/data/freeinp.h"
#include "programs/zorvik/projections.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

// Cuts or pads to exactly six characters: "O" becomes "O" and five blanks.
std::string sym6(std::string_view s) {
  std::string t(s.substr(0, 6));
  t.resize(6, ' ');
  return t;
}

// A text file the user names, read with the analysis line reader.
std::ifstream open_input(const std::string& program, const std::string& option, const std::string& name) {
  std::ifstream in(name);
  if (!in) fail(program + ": the " + option + " file " + name + " does not exist");
  return in;
}

// Converts a field, counted from 1, of the line the shared reader holds now.
double number(int field) {
  data::FreeInp& r = data::freeinp();
  double v;
  int iv;
  data::RPNVAL(r.FSTART[field], r.FEND[field], v, iv);
  return v;
}

}  // namespace

// The flush puts any pending question on screen before the read waits.
char answer_line(std::istream* in) {
  std::fflush(stdout);
  std::string line;
  if (in == nullptr || !std::getline(*in, line) || line.empty()) return ' ';
  return line[0];
}

void CentreList::add(const std::string& sym, double x, double y, double z) {
  SYM.push_back(sym6(sym));
  XYZ.insert(XYZ.end(), {x, y, z});
  ++NCENT;
}

void atom_plane_directions(const std::array<double, 3>& B, std::array<double, 3>& b,
                           std::array<double, 3>& e1, std::array<double, 3>& e2) {
  b = B;
  NORMA(b.data(), 3);
  // Starting from the two axes other than b's largest component keeps them from being parallel to
  // b. For B = (0,0,2), k is 2, and e1 and e2 start as x and y.
  int k = 0;  // the largest component, the first of equals
  for (int c = 1; c < 3; ++c)
    if (std::fabs(b[c]) > std::fabs(b[k])) k = c;
  e1 = {0.0, 0.0, 0.0};
  e2 = {0.0, 0.0, 0.0};
  e1[(k + 1) % 3] = 1.0;
  e2[(k + 2) % 3] = 1.0;
  auto remove = [](std::array<double, 3>& v, const std::array<double, 3>& along) {
    double p;
    PSCAL(v.data(), along.data(), p, 3);
    for (int c = 0; c < 3; ++c) v[c] -= p * along[c];
  };
  remove(e1, b);
  remove(e2, b);
  NORMA(e1.data(), 3);
  NORMA(e2.data(), 3);
  // Removing b leaves e1 and e2 at an angle in general, so e1 also loses its part along e2 and is
  // made unit again.
  remove(e1, e2);
  NORMA(e1.data(), 3);
}

void read_ca_file(const std::string& name, CentreList& centres, const std::string& program) {
  std::ifstream in = open_input(program, "-CA", name);
  data::FreeInp& r = data::freeinp();
  for (;;) {
    int eof = 0;
    const int nf = data::RDLINE(in, eof, 1);
    if (eof != 0) break;
    if (nf <= 0) continue;
    if (nf < 4) fail(program + ": the -CA file " + name + " has a line without a symbol and three coordinates");
    const std::string sym(r.field(1));
    const double x = number(2), y = number(3), z = number(4);
    centres.add(sym, x, y, z);
  }
}

void read_gce_file(const std::string& name, GceGrid& grid, bool upcase, const std::string& program) {
  std::ifstream in = open_input(program, "-GCE", name);
  data::FreeInp& r = data::freeinp();
  for (;;) {
    int eof = 0;
    const int nf = data::RDLINE(in, eof, upcase ? 1 : 0);
    if (eof != 0) break;
    // The field count tells the lines apart: four is a centre, six a point with its current. Lines
    // headed BOHR or X, and other counts, are skipped.
    if (nf == 4 && r.field(1) != "BOHR") {
      if (grid.centres.NCENT >= GCE_MAX_CENTRES) fail("troppi atomi");
      const std::string sym(r.field(1));
      const double x = number(2), y = number(3), z = number(4);
      grid.centres.add(sym, x, y, z);
    } else if (nf == 6 && r.field(1) != "X") {
      if (grid.npoints() >= GCE_MAX_POINTS) fail("troppi punti");
      for (int k = 1; k <= 3; ++k) grid.XYZ.push_back(number(k));
      for (int k = 4; k <= 6; ++k) grid.J.push_back(number(k));
    }
  }
  if (grid.npoints() == 0) fail(program + ": the -GCE file " + name + " holds no grid point");
}

}  // namespace karvo::zorvik
