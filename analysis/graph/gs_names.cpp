#include "analysis/graph/gs_names.h"

namespace karvo::graph {

namespace {

std::string entry(const std::string& name) {
  std::string s = " " + name;
  if (s.size() < 12) s.resize(12, ' ');
  return s;
}

}  // namespace

std::string gs_meth_name(int meth) {
  static const char* const low[] = {"CSGT-BCP",   "CSGT-BS",     "CSGT",        "CTOCD-NN",
                                    "CO",         "CTOCD-DZ1",   "CTOCD-DZ2",   "CTOCD-PZ1",
                                    "CTOCD-PZ2",  "CTOCD-DJZ1",  "CTOCD-DJZ2",  "CTOCD-DJZ01",
                                    "CTOCD-DJZ02", "CTOCD-DZ3",  "CTOCD-GRRO"};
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

}  // namespace karvo::graph
