// A NaN in an input file: PORMELD stops on the first value it would list or
// keep that is not finite, naming it, and no file is replaced.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "support.h"

using namespace karvo;
using namespace karvo::pormeld;
using namespace karvo::pormeld::test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Files water() {
  Files F;
  F.mol.atoms = {{"O", 0, 0, 0.2, 8}, {"H1", 0, 1.4, -0.9, 1}, {"H2", 0, -1.4, -0.9, 1}};
  F.mol.fns = {{0, 1, {{5.0, 0.5}, {1.0, 0.6}}}, {0, 2, {{1.2, 1}}}, {0, 3, {{1.2, 1}}}, {0, 4, {{1.2, 1}}},
               {1, 1, {{0.8, 1}}}, {2, 1, {{0.8, 1}}}};
  F.nocc = 2;
  F.orbitals = {{-1.0, "OCCUPATO", {0.9, 0, 0, 0.1, 0.05, 0.05}}, {-0.5, "OCCUPATO", {0.1, 0.02, 0.5, 0.3, 0.4, -0.4}}};
  return F;
}

const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

// Every file of the working directory but the run's own input and listing.
std::map<std::string, std::string> files() {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    const std::string name = e.path().filename().string();
    if (name == "input.txt" || name == "output.txt") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all[name] = ss.str();
  }
  return all;
}

// The operator file of a good run is in the directory; the same request on
// files with one NaN stops on the first value it would list or keep, and
// leaves every file as it was.
TEST(NonFinite, StopsNamingTheValueBeforeTheOperatorFileHoldsIt) {
  struct Case {
    const char* what;
    std::function<void(Files&)> edit;
    std::string request, message;
  };
  const Case cases[] = {
      {"orbital coefficient", [](Files& F) { F.orbitals[1].c[2] = kNaN; }, "MOMENTO-DI-DIPOLO SALVA",
       "MOMENTO DI DIPOLO X, ELETTRONICO"},
      {"orbital coefficient, orbital contributions", [](Files& F) { F.orbitals[1].c[2] = kNaN; },
       "MOMENTO-DI-DIPOLO CONTRORB", "MOMENTO DI DIPOLO X, CONTRIBUTO ORBITALE   2A   -1"},
      {"nuclear charge", [](Files& F) { F.mol.atoms[2].Z = kNaN; }, "MOMENTO-DI-DIPOLO SALVA",
       "MOMENTO DI DIPOLO X, NUCLEARE"},
      {"contraction coefficient", [](Files& F) { F.mol.fns[4].prims[0].second = kNaN; },
       "MOMENTO-DI-QUADRUPOLO SALVA", "INTEGRALI A.O. OP06ORIGIN, COMPONENTE  1"},
      {"exponent, the first value listed", [](Files& F) { F.mol.fns[5].prims[0].first = kNaN; },
       "SECONDO-MOMENTO", "SECONDO MOMENTO XX, ELETTRONICO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp("nan");
    write_files(water());
    const std::string deck = "NAN\n\n" + c.request + "\nMOMENTO-ANGOLARE SALVA\n\n";
    ASSERT_EQ(run_pormeld(deck).code, 0);
    ASSERT_TRUE(fs::exists("fort.20"));
    Files F = water();
    c.edit(F);
    write_files(F);
    const std::map<std::string, std::string> before = files();
    const RunResult r = run_pormeld(deck);
    EXPECT_EQ(r.code, 1);
    const std::string end = "\n VALORE NON FINITO: " + c.message + "\n" + kLatin;
    ASSERT_GE(r.out.size(), end.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
    EXPECT_EQ(r.out.find("NaN"), std::string::npos) << r.out;
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
