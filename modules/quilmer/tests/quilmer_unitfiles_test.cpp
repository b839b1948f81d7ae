// QUILMER on unit files of two different runs: the chain of water in C2v,
// with the integral file of a TESKARO run of another group or basis put in
// its place.  The run stops before the response, naming both files, and
// leaves the directory as it found it.
#include <gtest/gtest.h>

#include <map>

#include "modules/quilmer/tests/chain.h"

namespace quilmer_test {
namespace {

const std::string kWaterC2v = "O1 0 0 0.22\nPOPLE 6-31G\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
const std::string kWaterC1 =
    "O1 0 0 0.22\nPOPLE 6-31G\nH1 0 1.43 -0.88\nPOPLE 6-31G\nH2 0 -1.43 -0.88\nPOPLE 6-31G\n";
const std::string kWaterSto = "O1 0 0 0.22\nPOPLE STO-3G\nH1 0 1.43 -0.88\nPOPLE STO-3G\n";

TEST(QuilmerUnitFiles, IntegralFileOfAnotherRunIsRefused) {
  struct Case {
    const char* what;
    std::string chain, other;
  };
  const Case cases[] = {
      {"C2v chain, the same water in C1", teskaro_deck("", "C2V", kWaterC2v), teskaro_deck("", "C1", kWaterC1)},
      {"C1 chain, the same water in C2v", teskaro_deck("", "C1", kWaterC1), teskaro_deck("", "C2V", kWaterC2v)},
      {"C2v chain, another basis", teskaro_deck("", "C2V", kWaterC2v), teskaro_deck("", "C2V", kWaterSto)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Dir d;
    Chain c;
    ASSERT_TRUE(prepare(d, c, k.chain, 5));
    const std::string own = d.files().at("fort.4");
    Dir other;
    ASSERT_EQ(other.run("TESKARO", k.other).status, 0);
    d.put("fort.4", other.files().at("fort.4"));
    const std::map<std::string, std::string> before = d.files();
    const RunResult r = d.run("QUILMER", quilmer_deck(""));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "\n INTFILE: IL BLOCCO MONOELETTRONICO DI OVERLAP DI fort.4 NON CORRISPONDE A BASE E "
                                "GRUPPO DI fort.3\n" + kLatin))
        << r.out;
    EXPECT_EQ(d.files(), before) << "no file written or changed";

    // Its own integral file again: the response runs.
    d.put("fort.4", own);
    const RunResult ok = d.run("QUILMER", quilmer_deck(""));
    EXPECT_EQ(ok.status, 0) << ok.out;
  }
}

}  // namespace
}  // namespace quilmer_test
