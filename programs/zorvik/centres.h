// The centres and external current grids of the bond current strength and
// J-map programs, their answer lines and the atom-plane directions.
//
// Index base: centre numbers count from 1 as the user types them; the
// containers hold number k at slot k - 1.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace karvo::zorvik {

inline constexpr int GCE_MAX_CENTRES = 1000;
inline constexpr int GCE_MAX_POINTS = 180000;

// CENTRE_LIST: the molecule's atoms, then the centres of the -CA file.  Only
// the model, the pair selection and the atom planes see the extra centres.
struct CentreList {
  std::vector<std::string> SYM;  // 6 characters each
  std::vector<double> XYZ;       // (3, NCENT)
  int NCENT = 0;
  void add(const std::string& sym, double x, double y, double z);
};

// GCE_CENTRES and GCE_POINTS of an external current grid.
struct GceGrid {
  CentreList centres;
  std::vector<double> XYZ;  // (3, npoints)
  std::vector<double> J;    // (3, npoints)
  int npoints() const { return int(XYZ.size() / 3); }
};

// The first character of the next answer line of in, standard output flushed
// first; blank for an empty line, the end of the input or no stream.
char answer_line(std::istream* in);

// b = B made unit, e1 and e2 unit vectors perpendicular to b and to each other.
void atom_plane_directions(const std::array<double, 3>& B, std::array<double, 3>& b,
                           std::array<double, 3>& e1, std::array<double, 3>& e2);

// program names the reader in its messages ("ZORVIK: the -CA file ...").
void read_ca_file(const std::string& name, CentreList& centres, const std::string& program = "ZORVIK");
// upcase: the fields are upper-cased before they are compared ("BOHR", "X").
void read_gce_file(const std::string& name, GceGrid& grid, bool upcase = true,
                   const std::string& program = "ZORVIK");

}  // namespace karvo::zorvik
