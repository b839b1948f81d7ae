// WESKAR's settings, its command line (WESKAR_OPT) and usage text.
#pragma once
#include <array>
#include <string>

#include "analysis/data/molist.h"

namespace karvo::weskar {

inline constexpr int MOLIST_CAPACITY = 2000;

struct WeskarSettings {
  int LEB_ORDER = 35;
  int NCHB = 35;  // the -chb value
  int BCKtype = 0;
  std::array<double, 3> CO_ORIGIN{0.0, 0.0, 0.0};
  std::array<double, 3> R_ORIGIN{0.0, 0.0, 0.0};
  int JCMP = 0;
  int METH = -2;
  std::string SPG_NAME = "C1";
  std::string PERM = "xyz";
  std::string NIMS_POINTS = "****";
  std::string NIES_POINTS = "****";
  int IPRINT = 0;
  double FREQ = 0.0;
  double MOLWT = 0.0;
  double TEMP = double(298.15f);
  double SOGLIA = 0.0;
  bool EDPP = false, EDPN = false, KP = false, KN = false, NMRP = false, NMRN = false;
  bool DO_RHO = false, DO_DIPOLE = false, DO_ESP = false, DO_EFD = false, DO_QUADRU = false;
  bool DO_NMR = false, DO_NMRS = false;
  bool DO_RR = false, DO_PR = false, DO_RP = false, DO_PP = false;
  bool DO_RL = false, DO_PL = false, DO_LR = false, DO_LP = false, DO_KPRM = false;
  bool DO_FP = false, DO_AM = false;
  int A_MODE = 0;
  data::MoList MOLIST;

  bool nims() const { return NIMS_POINTS != "****"; }
  bool nies() const { return NIES_POINTS != "****"; }
};

// Reads the command line, loads the data (carica), prints the settings
// block and applies the orbital selection.  Stops after the usage text
// (-h exit 0, unknown words exit 1) and on errors.
void WESKAR_OPT(int argc, char** argv, WeskarSettings& s);

// The settings block alone, for the loaded data.
void settings_block(const WeskarSettings& s);

[[noreturn]] void WESKAR_USAGE(const std::string& name, int code);

}  // namespace karvo::weskar
