/*
 * Runs the stagnation graph program from its options to the closing time line. The data that
 * carica loads sit in the shared VESPILO, and the settings travel in one DunvexSettings. The graph
 * is either computed or read from a list, then optionally written out, plotted and followed by a
 * portrait, these steps sharing the graph state that DeAlloca_GS drops at the end. The graphic and
 * trajectory units stay open across the final question on standard input.
 */
#include "programs/dunvex/dunvex.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>

#include "analysis/data/molist.h"
#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graph/trivosk.h"
#include "analysis/graphics/modmol3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/streamlines.h"
#include "analysis/graphics/textunit.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::dunvex {

namespace {

using data::VESPILO;

// Characters of an answer that are kept; a number running past column 50 is cut there before it is
// parsed.
constexpr std::size_t kAnswerWidth = 50;


// The first four items of a list-directed read of the line as numbers.
bool four_numbers(std::string_view line, double* v) {
  // Offset of the next unread character; a run of blanks, tabs and commas counts as one separator.
  std::size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ',')) ++at;
    const std::string_view item = data::opt_first_item(line.substr(at));
    // On failure v may already hold the earlier items, so it is valid only after a true return.
    // Text after the fourth item is ignored.
    if (item.empty() || !data::opt_parse_real(item, v[k])) return false;
    at += item.size();
  }
  return true;
}

}  // namespace

// Asks until four numbers parse; end of input or a blank line leaves without drawing.
void point_query(std::istream& in) {
  for (;;) {
    rt::lprint("Eventually, a string with x y z freq");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(in, line)) return;
    line = line.substr(0, std::min(line.size(), kAnswerWidth));
    if (data::opt_rtrim(line).empty() || line.find_first_not_of(" \t\r") == std::string::npos) return;
    double v[4];
    if (four_numbers(line, v)) {
      // The fourth number is given in hundredths: "0 0 1.5 250" passes 2.5 as the last argument.
      graphics::PRIM3D(v[0], v[1], v[2], 43, v[3] / 100.0);
      return;
    }
    rt::lprint("DUNVEX: the answer is x y z and a value (or a blank line for none)");
  }
}

int DUNVEX_MAIN(int argc, char** argv) {
  const std::clock_t cpu0 = std::clock();
  const auto wall0 = std::chrono::steady_clock::now();
  graphics::TextUnitScope units;
  const std::string title = "* DUNVEX stagnation graph of the current density *";
  const std::string stars(title.size(), '*');
  for (const std::string& l : {stars, title, stars, std::string("| Version: Nov  14, 2022 - 13:24 ")})
    rt::fput("(A)", l);
  data::carica();
  DunvexSettings s;
  DUNVEX_OPT(argc, argv, s);
  {
    // This pass marks a scratch vector, leaving SEL to the second pass, after the reload. The
    // clamp keeps a negative NOCC from becoming a huge size.
    std::vector<int> flags(std::size_t(std::max(VESPILO.counts.NOCC, 0)), 1);
    data::apply_orbital_selection(s.MO, VESPILO.counts.NOCC, flags, "DUNVEX: ");
  }
  data::carica();
  data::apply_orbital_selection(s.MO, VESPILO.counts.NOCC, VESPILO.mos.SEL, "DUNVEX: ");
  rt::fput("(A,ES16.8)", "| GRRO/GPRO constant=", VESPILO.params.GRCO);
  rt::fput("(A,2ES16.8)", "| GRLN constants=", VESPILO.params.GRLN_N, VESPILO.params.GRLN_Z);
  rt::fput("(A,ES16.8)", "| EPS_RANK=", s.EPSI_RANK);

  const std::string name = s.GRAPHIC_NAME + ".3d";
  graphics::GRAPHIC_UNIT = 7;
  graphics::open_text_unit(graphics::GRAPHIC_UNIT, name);
  rt::fput("(A,A)", "| open graphic file ", name);
  if (s.FAT > 0.0) {
    rt::fput("(A,F9.3)", "| molecular model scale factor", s.FAT);
    graphics::MODMOL3D(VESPILO.atoms.SYMB, VESPILO.atoms.COORD.data(), VESPILO.counts.NATOM, s.FAT, true, true, 0,
                       0);
  }

  double lo[3] = {s.XMIN, s.YMIN, s.ZMIN}, hi[3] = {s.XMAX, s.YMAX, s.ZMAX};
  // "XX" means no file name was given: here the graph is then computed, and below it is not
  // written.
  if (s.LGS_LIST == "XX")
    graph::Fai_GS(s.SPMAX, s.EPSI_RANK, lo, hi, s.XSTP, s.YSTP, s.ZSTP, s.BFIELD.data(), s.JCMP, s.METH,
                  s.GAUGE_ORIGIN.data(), s.EPSI, s.ITMAX, s.DMIN, s.PRINT_LEVEL, s.CURRENT_KIND, s.EPSI_GAU);
  else
    graph::Read_GS(s.LGS_LIST, s.EPSI_RANK, lo, hi, s.ZSTP, s.BFIELD.data(), s.JCMP, s.METH, s.GAUGE_ORIGIN.data(),
                   s.EPSI, s.DMIN, s.PRINT_LEVEL, s.EPSI_GAU);
  if (s.SGS_NAME != "XX") graph::Write_GS(s.SGS_NAME);
  DUNVEX_PLOT(s.CROSS, s.BALL, s.EPSI_RANK);

  // Opened even when no portrait is asked for, and before the point query.
  graphics::open_text_unit(graphics::TRAIETT_UNIT, "TRAIETT.txt");
  if (s.POR != 0) {
    double co[3] = {s.GAUGE_ORIGIN[0], s.GAUGE_ORIGIN[1], s.GAUGE_ORIGIN[2]};
    graph::PORTRAIT_SG(s.POR_DIST, s.BFIELD.data(), s.JCMP, s.METH, co, lo, hi, s.EPSI_RANK, s.CURRENT_KIND);
  }
  point_query(std::cin);

  graphics::close_text_unit(graphics::GRAPHIC_UNIT);
  graph::DeAlloca_GS();
  data::SCARICA();
  graphics::close_text_unit(graphics::TRAIETT_UNIT);
  const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  rt::fput("(A,F12.2,A,F12.2,A)", "| cpu time =", cpu, " sec, elapsed time =", wall, " sec");
  return 0;
}

}  // namespace karvo::dunvex
