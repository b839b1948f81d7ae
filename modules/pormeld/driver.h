// PORMELD's program around the integrals: the input driver (title, options,
// counts, summary, work-area layout, basis and orbitals) and the property
// driver (property lines, operator file, listings).
#pragma once
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/pormeld/pormeld.h"

namespace karvo::pormeld {

// Title and option lines, counts from fort.3, the summary, LPOINT, REAFIL.
void PORMELD_DRV(frame::Frame& fr);
// Lays out the work areas of DATA (pointers and views); stops through
// MEMCHK ("LPOINT") when they do not fit.
void LPOINT(frame::Frame& fr);
// Basis, centres, occupied orbitals; the operator file's first record.
void REAFIL(frame::Frame& fr);

// One property request of a line.
struct Request {
  std::string LABEL;      // 10 characters, blank when not kept
  std::string POINTNAME;  // 6 characters
  double X = 0.0, Y = 0.0, Z = 0.0;
};
// The line just read by LEGLIN: the operator number, the requests (COUNT =
// size) and CONTRORB.
void PROPLINE(int& OP, std::vector<Request>& req, bool& CONTRORB);
// Property lines up to an empty one (or the end of input).
void PORMELD_PROP(frame::Frame& fr);
// Writes one entry at the current position of unit 20 (origin from
// OPSTATE.ORIGIN) and reports it.
void OPWRITE(frame::Frame& fr, std::span<const double> opmat, int64_t NDIM, int NC, const std::string& LABEL);

// The whole program for the frame.
void PORMELD_RUN(frame::Frame& fr);

}  // namespace karvo::pormeld
