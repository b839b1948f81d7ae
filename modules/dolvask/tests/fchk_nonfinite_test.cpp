// A checkpoint with a NaN: GAUMOS stops before its MO file is written,
// naming the value, and the guess from the same file before the SCF.
// Either way the files of the directory stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "modules/dolvask/tests/fchk_runs.h"

namespace karvo::dolvask {
namespace {

using namespace fchk_test;

// The text with the first value of the section `key` replaced by NaN, in
// its 16 columns.
std::string first_value_nan(const std::string& text, const std::string& key) {
  const std::size_t head = text.find("\n" + key);
  EXPECT_NE(head, std::string::npos) << key;
  if (head == std::string::npos) return text;
  const std::size_t line = text.find('\n', head + 1) + 1;
  std::string t = text;
  t.replace(line, 16, std::string(13, ' ') + "NaN");
  return t;
}

TEST(FchkNonFinite, NanInTheCheckpointStops) {
  const Text t = fixture("h2o_631gs.fchk");
  struct Case {
    const char* what;
    std::string section, keyword, tail;
  };
  const Case cases[] = {
      {"coefficient, GAUMOS", "Alpha MO coefficients", "GAUMOS", " DELL'ORBITALE    1\n"},
      {"orbital energy, GAUMOS", "Alpha Orbital Energies", "GAUMOS",
       "\n VALORE NON FINITO: ENERGIA DELL'ORBITALE    1\n"},
      {"coefficient, GUESSG", "Alpha MO coefficients", "GUESSG", " DELL'ORBITALE    1\n"},
  };
  RunDir d;
  integrals(d, t, {1, -2, 3});
  if (HasFatalFailure()) return;
  // The MO file of an earlier run, which a failed one must leave as it is.
  d.put("water.fchk", t.text);
  const Result good = d.run("DOLVASK", "ACQUA\nGAUMOS water.fchk X-YZ\n\n5\n");
  ASSERT_EQ(good.status, 0) << good.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.put("water.fchk", first_value_nan(t.text, c.section));
    const auto before = d.files();
    const Result r = d.run("DOLVASK", "ACQUA\n" + c.keyword + " water.fchk X-YZ\n\n5\n");
    EXPECT_EQ(r.status, 1);
    const std::string end = c.tail + LATIN;
    ASSERT_GE(r.out.size(), end.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
    EXPECT_NE(r.out.find("\n VALORE NON FINITO: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CONCLUSIONE NORMALE"), std::string::npos);
    // Every file as the run found it, and no temporary left beside them.
    EXPECT_EQ(changed_files(before, d.files()), "");
  }
}

}  // namespace
}  // namespace karvo::dolvask
