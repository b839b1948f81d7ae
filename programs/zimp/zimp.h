// ZIMP: the current density tensor explored from a command loop.  The data
// are loaded once; each cycle prints the state, reads one command and either
// changes a setting, reloads, or evaluates over the box of points.
//
// Index base 0 for the coordinate arrays (x, y, z); occupied orbitals keep
// the user's numbers 1..NOCC in the commands and 0-based slots in SEL.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

namespace karvo::zimp {

// The dialogue's own settings; GRCO, GRLN_N, GRLN_Z, R_2_D, ACCA and the
// two loading switches live in the data module.
struct ZimpSettings {
  int METH = 1;
  int JCMP = 0;
  double CO[3] = {0.0, 0.0, 0.0};
  double B[3] = {0.0, 0.0, 1.0};
  double MIN[3] = {1.0, 1.0, 1.0};
  double MAX[3] = {1.0, 1.0, 1.0};
  double STEP = 1.0;
  double H = 0.0001;
  bool DERIV = false;
  double ALFA = 2.0;
  double ACCA[3] = {0.0, 0.0, 0.0};
};

// What the line asks for once the settings are applied.
enum class Action { None, End, Printout, Grid, AACID, OJSCAL, AAVT, OVSCAL, JB, Help };

struct Command {
  Action action = Action::None;
  int KVAR = 0;      // the scalar maps
  std::string file;  // GR
};

// The state block of one cycle.
void state_block(const ZimpSettings& s);
// The 20 help lines.
void help();

// The line the reader holds (NF fields, upper-cased): the setting commands
// applied in the table's order, then the action.  VERBO and DENSI reload.
// A bad value prints a line naming the command and changes nothing; a
// malformed number stops through RPNVAL.
Command ZIMP_COMMAND(ZimpSettings& s, int NF);

// Points along one axis: the printout and the grid file round the number of
// steps; the maps and JB truncate.  0 when the box gives none (a step of 0
// or less, a corner that is not finite).
std::int64_t axis_count(double lo, double hi, double step, bool rounded);

// The evaluations over the box.
void printout(const ZimpSettings& s);
void scalar_map(const ZimpSettings& s, Action which, int KVAR);
void current_map(const ZimpSettings& s);
void grid_file(const ZimpSettings& s, const std::string& name);

// The whole run on the commands of `in`; returns the exit status (stops
// throw rt::Stop).
int ZIMP_MAIN(std::istream& in);

}  // namespace karvo::zimp
