// The property-on-grid program: one scalar field on a box grid, its
// integral and extremes, the grid and cube files.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "programs/velmorin/settings.h"

namespace karvo::rt {
class UnitFile;
}

namespace karvo::velmorin {

// ---- parser (options.cpp) ----
// The usage text; stops with code (0 for -h, 1 otherwise).
[[noreturn]] void VELMORIN_USAGE(const std::string& program, int code);
// Parses the command line into s, loads the wavefunction, prints the
// settings block and applies the orbital selection.  NIMS/NIES tables go
// to nis.
void VELMORIN_OPT(int argc, char** argv, PropertySettings& s, NisTable& nis);
// The CMPAB code (1..11) of a three-character suffix "_xx" ... "_tr"; 0 none.
int cmpab_code(const std::string& suffix3);

// ---- NIMS / NIES tables (nis.cpp) ----
// Reads the point blocks of a NIS_FILE ("NIMS(" or "NIES(" point lines);
// a missing file, one without point lines or with a point line lacking its
// rows stops (exit 1).  who: "load_NIMS" or "load_NIES".
void load_nis(const std::string& file, const char* prefix, const char* who, NisTable& t);
void load_NIMS(const std::string& file, NisTable& t);
void load_NIES(const std::string& file, NisTable& t);
// Builds the bucket grid for the step DELTA.
void prepare_near_nis(NisTable& t, double DELTA);
// Component code of the tabulated point nearest to q (the first of equally
// near ones), 0 beyond 2 DELTA or without points.
double NEAR_NIS(const NisTable& t, const double* q, int code, double DELTA);
// The same by a plain scan of the table.
double NEAR_NIS_SCAN(const NisTable& t, const double* q, int code, double DELTA);

// ---- grid ----
struct Grid {
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0, ZMIN = 0, ZMAX = 0, DELTA = 0;
  int NX = 0, NY = 0, NZ = 0;
  std::vector<double> SCALAR_GRID;  // (NX, NY, NZ), first index fastest
  std::size_t at(int i, int j, int k) const {  // 0-based
    return std::size_t(i) + std::size_t(NX) * (std::size_t(j) + std::size_t(NY) * std::size_t(k));
  }
  std::int64_t points() const { return std::int64_t(NX) * NY * NZ; }
};

// The count of one axis with the 1e-4 tolerance, 64-bit; 0 when not positive.
std::int64_t axis_count(double lo, double hi, double delta);

// ---- grid files (gridfile.cpp) ----
// BINARY_GRID_FILE: record 1 the box, step, counts and title; one record per
// value in the loop order (x outermost, z innermost).  Replaces an older
// file only when complete.
void write_grid_file(const std::string& name, const Grid& g, const std::string& title);
// Reads a grid file, checked against its own size before allocating; a
// file that fails stops naming it (exit 1).  title: the SCALAR_NAME read.
void read_grid_file(const std::string& name, Grid& g, std::string& title);
// "cube X": asks on in whether to write X.cub, writes it on a yes, prints
// "Cube Av = ".  Returns true when written.
bool write_cube_file(const std::string& word, const Grid& g, std::istream& in);

// ---- driver (driver.cpp) ----
// Statistics of a filled grid, in the loop order.
struct CubeStats {
  double CUBE_MIN = 3e16, CUBE_MAX = -3e16, CUBE_SUM = 0.0;
};
// The whole run, questions answered from in.  After return, run_grid()
// holds the grid of the run (for the tests).
int VELMORIN_MAIN(int argc, char** argv, std::istream& in);
int velmorin_main(int argc, char** argv);
const Grid& run_grid();
const PropertySettings& run_settings();

// ---- menu (menu.cpp) ----
// Colour code 44..76 of v on lo..hi; 60 for equal bounds.
int DCM_COLOR(double v, double lo, double hi);
// One PRIM3D line at R (P + T).
void GRID_LABEL(const PropertySettings& s, const double* P, int code, double value);
// The -DCM bounds at the menu's entry: zeros take the cube extremes, a
// range across zero is made symmetric with the smaller magnitude.
void dcm_bounds(PropertySettings& s, const CubeStats& st);
// The levels of a colour-map plot.
std::vector<double> colour_map_levels(const PropertySettings& s, const CubeStats& st, double START_POS,
                                      double START_NEG, bool ZERO_LEVEL);
// Called with the curve scratch unit just before a plot deletes it (tests).
inline void (*PLOT_CURVE_HOOK)(rt::UnitFile&) = nullptr;
// One plot: the graphic file afresh, the sections, the surface, the model.
void VELMORIN_PLOT(const PropertySettings& s, const Grid& g, const std::vector<double>& levels);
// The menu loop; returns on "q" or at the end of input.
void VELMORIN_MENU(PropertySettings& s, const Grid& g, const CubeStats& st, std::istream& in);

// Value of the property of s at the evaluation point q (per-point kernels).
double property_at(const PropertySettings& s, const NisTable& nis, const double* q);
// Q = R (P + T).
void GRID_XFORM(const PropertySettings& s, const double* P, double* Q);

}  // namespace karvo::velmorin
