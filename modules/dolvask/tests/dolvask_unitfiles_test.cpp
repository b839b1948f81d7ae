// DOLVASK on unit files of two different runs: TESKARO writes water from
// decks of another group or basis, and the integral file of one is put
// beside the molecule file of the other.  The run stops before its SCF,
// naming both files, and leaves the directory as it found it.
#include <gtest/gtest.h>

#include <map>

#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

std::string water(const std::string& group, const std::string& basis, const std::string& options = "") {
  const std::string b = "POPLE " + basis + "\n";
  const std::string centres =
      group == "C1" ? "O1 0 -0.143225816552 0\n" + b + "H1 1.638036840407 1.136548822547 0\n" + b +
                          "H2 -1.638036840407 1.136548822547 0\n" + b
                    : "O1 0 0 -0.143225816552\n" + b + "H1 0 1.638036840407 1.136548822547\n" + b;
  return "ACQUA\n" + options + "\n" + group + "\n" + centres + "\n";
}

bool integral_file(const std::string& name) { return name == "fort.4" || name.rfind("fort.6", 0) == 0; }

TEST(DolvaskUnitFiles, IntegralFileOfAnotherRunIsRefused) {
  struct Case {
    const char* what;
    std::string mol_deck, int_deck, options;
    const char* head;  // the piece that holds the one-electron blocks
  };
  const Case cases[] = {
      {"C2v molecule file, C1 integrals", water("C2V", "STO-3G"), water("C1", "STO-3G"), "", "fort.4"},
      {"C1 molecule file, C2v integrals", water("C1", "STO-3G"), water("C2V", "STO-3G"), "", "fort.4"},
      {"another basis in the same group", water("C2V", "STO-3G"), water("C2V", "6-31G"), "", "fort.4"},
      {"three pieces of another group", water("C2V", "STO-3G", "BIFILES 3\n"), water("C1", "STO-3G", "BIFILES 3\n"),
       "BIFILES 3\n", "fort.61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dir mol, ints;
    ASSERT_EQ(mol.run_program("TESKARO", c.mol_deck).status, 0);
    ASSERT_EQ(ints.run_program("TESKARO", c.int_deck).status, 0);
    for (const auto& [name, bytes] : ints.files())
      if (integral_file(name)) mol.put(name, bytes);
    // An MO file of an earlier run stays as it is.
    mol.put("fort.11", "MO DI UN ALTRO RUN");
    const std::map<std::string, std::string> before = mol.files();

    const RunResult r = mol.run("TITOLO\n" + c.options + "\n5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "\n INTFILE: IL BLOCCO MONOELETTRONICO DI OVERLAP DI " + std::string(c.head) +
                                    " NON CORRISPONDE A BASE E GRUPPO DI fort.3\n" + kLatin))
        << r.out;
    EXPECT_FALSE(contains(r.out, "ITERAZIONE")) << "no SCF";
    EXPECT_EQ(mol.files(), before) << "no file written or changed";

    // Its own integrals again: the same molecule file runs.
    Dir own;
    ASSERT_EQ(own.run_program("TESKARO", c.mol_deck).status, 0);
    const RunResult ok = own.run("TITOLO\n" + c.options + "\n5\n");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_LT(total_energy(ok.out), -74.9);
  }
}

}  // namespace
}  // namespace dolvask_test
