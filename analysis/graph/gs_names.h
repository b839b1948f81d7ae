// Names printed for the gauge method, the current component and the print
// level in the parameter blocks of the stagnation-graph search and reader.
// Each entry is 12 characters (a blank, the name, blanks); a longer name is
// printed whole.
#pragma once
#include <string>

namespace karvo::graph {

// Named codes -4..10, 100, 1000; every other code "CTOCD-" and the code.
std::string gs_meth_name(int meth);
// 0 "JP+JD", 1 "PARA/ROT", 2 "DIA/TRA", anything else "???".
std::string gs_jcmp_name(int jcmp);
// 0 "nulla", 1 "coords SP", 2 "verbosa", anything else "???".
std::string gs_verb_name(int verb);

// The critical-point search's tables, "???" for a code without an entry:
// the method (12 characters, the entries of gs_meth_name), the report level
// and the eigen-solver (20 characters).
std::string mg_meth_name(int meth);
std::string mg_print_name(int print);
std::string mg_diag_name(int diag);

}  // namespace karvo::graph
