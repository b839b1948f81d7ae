// TESKARO_DRV: the title and option lines, the point group, the centres and
// basis (CENBAS), the symmetry stage (FORM) and, unless NOINT, the integrals
// (INTDRV).  The work areas are laid out stage by stage ("LISTA1",
// "LISTA2", "FORM  ") and checked with MEMCHK.
#pragma once
#include <string>

#include "modules/frame/frame.h"
#include "modules/teskaro/pointgroup.h"
#include "modules/teskaro/sao.h"

namespace karvo::teskaro {

// The option keywords; the defaults are set by the driver before the option
// lines.  Switches: -1 off, 1 given; ANGSTR 0 or -1; ISORT -1 sort, 0
// NOBSSORT.
struct TESKARO_SETTINGS {
  int ISORT = -1;
  int ANGSTR = 0;
  int BIFILES = 1;
  int CARATTERI = -1;
  int STAMPASAO = -1;
  int MAXREC = -1;
  int RESTART = -1;
  int NOINT = -1;
  double CUTOFF = 0.0;
  double EPSINP = 1e-5;
  double SCALE = 0.0;
  double CUTCON = 0.0;   // CUTOFF * SCALE, the cut-off on contracted integrals
  int RECLEN = 4096;     // integrals a record of INTEGRAL_FILE
  int INTUNIT = 4;       // current INTEGRAL_FILE unit
};
extern TESKARO_SETTINGS SETTINGS;

// What the stages leave for the integrals.
struct TESKARO_STATE {
  POINT_GROUP pg;
  int NATOM = 0, NBASIS = 0, NPRIM = 0, NCOMPACT = 0;
  FormResult form;
};
extern TESKARO_STATE STATE;

// The deck and the molecule file: everything before the integrals, with the
// integral files opened.  TESKARO_DRV is this and then, unless NOINT, INTDRV.
void TESKARO_MOLECULE(frame::Frame& fr);
void TESKARO_DRV(frame::Frame& fr);

}  // namespace karvo::teskaro
