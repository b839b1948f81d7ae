// PORMELD on the fort.3 of one chain and the fort.11 of another, both made
// by TESKARO and DOLVASK: water beside benzene either way round, and water
// beside the orbitals of a run of the same water with one occupied orbital
// fewer.  The run stops naming both files and leaves the directory as it
// found it, with no operator file.  The benzene chain also serves a work
// area too small for the layout of its arrays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testsupport/scratch_dir.h"

namespace {

using karvo::test::ScratchDir;

const std::string kWater =
    "ACQUA\n\nC2V\nO1 0 0 -0.143225816552\nPOPLE 6-31G\nH1 0 1.638036840407 1.136548822547\nPOPLE 6-31G\n\n";
const std::string kBenzene = "BENZENE\nANGSTR\n\nD6H\nC1 1.3915 0 0 2\nPOPLE STO-3G\nH1 2.4715 0 0\nPOPLE STO-3G\n\n";
const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
const std::string kPormeld = "T\n\nPOTENZIALE SALVA\n\n";

// fort.3 and fort.11 of TESKARO and DOLVASK with nocc doubly occupied
// orbitals.
std::map<std::string, std::string> chain(const std::string& deck, int nocc) {
  ScratchDir d("pormeld_unitfiles");
  EXPECT_EQ(d.run_program("TESKARO", deck).status, 0);
  const auto scf =
      d.run_program("DOLVASK", "SCF\nCONVERGENZA 1.0E-6 EOSCISTOP 300 ITMAX 300 DIIS\n\n" + std::to_string(nocc) + "\n");
  EXPECT_EQ(scf.status, 0) << scf.out;
  const auto all = d.files();
  return {{"fort.3", all.at("fort.3")}, {"fort.11", all.at("fort.11")}};
}

TEST(PormeldUnitFiles, OrbitalFileOfAnotherChainIsRefused) {
  const auto water = chain(kWater, 5), water4 = chain(kWater, 4), benzene = chain(kBenzene, 21);
  struct Case {
    const char* what;
    const std::map<std::string, std::string>&mol, &mo;
    std::string message;
  };
  // An orbital record is an energy, an 8-character label and NBASIS
  // coefficients: 13 functions for water in 6-31G, 36 for benzene in STO-3G.
  const Case cases[] = {
      {"water fort.3, benzene fort.11", water, benzene,
       "\n REAFIL: IL RECORD     1 DI fort.11 HA       304 BYTE, UN ORBITALE DELLE    13 FUNZIONI DI fort.3 NE HA"
       "       120\n"},
      {"benzene fort.3, water fort.11", benzene, water,
       "\n REAFIL: IL RECORD     1 DI fort.11 HA       120 BYTE, UN ORBITALE DELLE    36 FUNZIONI DI fort.3 NE HA"
       "       304\n"},
      {"water fort.3, fort.11 of four occupied orbitals", water, water4,
       "\n REAFIL: fort.11 HA    4 ORBITALI \"OCCUPATO\", MENO DI NOCC =    5 DI fort.3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d("pormeld_unitfiles");
    d.put("fort.3", c.mol.at("fort.3"));
    d.put("fort.11", c.mo.at("fort.11"));
    const auto before = d.files();
    const auto r = d.run_program("PORMELD", kPormeld);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message + kLatin), std::string::npos) << r.out;
    EXPECT_EQ(d.files(), before) << "no file written or changed";
  }
  // The files of one chain go together.
  for (const auto* own : {&water, &water4, &benzene}) {
    ScratchDir d("pormeld_unitfiles");
    d.put("fort.3", own->at("fort.3"));
    d.put("fort.11", own->at("fort.11"));
    const auto r = d.run_program("PORMELD", kPormeld);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(d.exists("fort.20"));
  }
}

// 1024 real words (-memr 1) fall short of the layout for benzene's 36
// functions.
TEST(PormeldUnitFiles, WorkAreaShortOfTheLayoutStopsAtLpoint) {
  const auto benzene = chain(kBenzene, 21);
  ScratchDir d("pormeld_unitfiles");
  d.put("fort.3", benzene.at("fort.3"));
  d.put("fort.11", benzene.at("fort.11"));
  const auto before = d.files();
  const auto r = d.run_program("PORMELD", kPormeld, "-memr 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\n LPOINT REQUESTED     9037 REAL*8  AVAILABLE     1024\n" + kLatin), std::string::npos)
      << r.out;
  EXPECT_EQ(d.files(), before);
}

}  // namespace
