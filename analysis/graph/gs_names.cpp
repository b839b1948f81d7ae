#include "analysis/graph/gs_names.h"

namespace karvo::graph {

namespace {

std::string entry(const std::string& name, std::size_t width = 12) {
  std::string s = " " + name;
  // Pads but never cuts: "CO" becomes a blank, the name and nine blanks.
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// Codes that the method table names; the others of gs_meth_name's fallback
// have no entry.
bool meth_has_entry(int m) {
  if ((m >= -4 && m <= 10) || (m >= 12 && m <= 14) || m == 100 || m == 1000) return true;
  if ((m >= 110 && m <= 114) || (m >= 150 && m <= 154)) return true;
  // These two ranges go in steps of ten: 1110 has an entry, 1111 has none.
  return (m >= 1100 && m <= 1140 && m % 10 == 0) || (m >= 1500 && m <= 1540 && m % 10 == 0);
}

}  // namespace

std::string gs_meth_name(int meth) {
  static const char* const low[] = {"CSGT-BCP",   "CSGT-BS",     "CSGT",        "CTOCD-NN",
                                    "CO",         "CTOCD-DZ1",   "CTOCD-DZ2",   "CTOCD-PZ1",
                                    "CTOCD-PZ2",  "CTOCD-DJZ1",  "CTOCD-DJZ2",  "CTOCD-DJZ01",
                                    "CTOCD-DJZ02", "CTOCD-DZ3",  "CTOCD-GRRO"};
  // The table starts at code -4, hence the shift: 0 reads low[4], "CO", and 10 the last entry.
  if (meth >= -4 && meth <= 10) return entry(low[meth + 4]);
  if (meth == 100) return entry("CTOCD-GPRO");
  if (meth == 1000) return entry("CTOCD-GRLN");
  return entry("CTOCD-" + std::to_string(meth));
}

std::string gs_jcmp_name(int jcmp) {
  static const char* const n[] = {"JP+JD", "PARA/ROT", "DIA/TRA"};
  return entry(jcmp >= 0 && jcmp <= 2 ? n[jcmp] : "???");
}

std::string gs_verb_name(int verb) {
  static const char* const n[] = {"nulla", "coords SP", "verbosa"};
  return entry(verb >= 0 && verb <= 2 ? n[verb] : "???");
}

std::string mg_meth_name(int meth) { return meth_has_entry(meth) ? gs_meth_name(meth) : entry("???"); }

std::string mg_print_name(int print) {
  static const char* const n[] = {"nulla", "coord+autovalori", "verbosa", "coord+rho+lap+ele"};
  return entry(print >= 0 && print <= 3 ? n[print] : "???", 20);
}

std::string mg_diag_name(int diag) {
  static const char* const n[] = {"G-H per simmetriche", "per non-simmetriche"};
  return entry(diag == 1 || diag == 2 ? n[diag - 1] : "???", 20);
}

}  // namespace karvo::graph
