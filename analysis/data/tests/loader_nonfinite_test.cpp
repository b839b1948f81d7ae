// Reals of the unit files that are not finite, and exponents that are not
// positive, stop the load with a line naming the file, the record and the
// quantity.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;
using testing_support::LoaderTest;

// Spoils one real at a time in otherwise good sample files and expects the load to stop with code
// 1 and a message that locates the value. Every case starts clean: SCARICA, then a fresh Vespilo,
// then an emptied directory, and only then are the files written and loaded. The tests cover the
// molecule and orbital files, the sign of the exponents, and the first-order file of unit 23.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(LoaderTest, RealsThatAreNotFiniteStop) {
  struct Case {
    const char* name;
    std::function<void(Molecule&, double)> spoil;
    const char* message;  // the start of the output
  };
  // The lambdas index from 0 and the messages count from 1, so centres[1] is reported as centre 2
  // and mos[2] as record 3.
  const Case cases[] = {
      {"x", [](Molecule& m, double v) { m.centres[1].x = v; }, " # BASE: fort.3, centre 2: the x is not finite"},
      {"y", [](Molecule& m, double v) { m.centres[0].y = v; }, " # BASE: fort.3, centre 1: the y is not finite"},
      {"z", [](Molecule& m, double v) { m.centres[2].z = v; }, " # BASE: fort.3, centre 3: the z is not finite"},
      {"charge", [](Molecule& m, double v) { m.centres[2].charge = v; },
       " # BASE: fort.3, centre 3: the nuclear charge is not finite"},
      {"primitive x", [](Molecule& m, double v) { m.prims[3].x = v; },
       " # BASE: fort.3, primitive 4: the x is not finite"},
      {"exponent", [](Molecule& m, double v) { m.prims[0].alpha = v; },
       " # BASE: fort.3, primitive 1: the exponent is not finite"},
      {"coefficient", [](Molecule& m, double v) { m.prims[5].coef = v; },
       " # BASE: fort.3, primitive 6: the contraction coefficient is not finite"},
      {"orbital energy", [](Molecule& m, double v) { m.mos[2].value = v; },
       "# sub. moscf: record 3 of fort.11: the orbital energy is not finite"},
      {"orbital coefficient", [](Molecule& m, double v) { m.mos[1].c[3] = v; },
       "# sub. moscf: record 2 of fort.11: the coefficients are not finite"},
  };
  // All three values go through every case, because a check that catches only NaN would let the
  // infinities pass.
  for (const double bad : {kNaN, kInf, -kInf}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bad));
      SCARICA();
      // SCARICA comes first, while the old state is still there to be freed; the assignment then
      // puts switches and parameters back to their defaults.
      VESPILO = Vespilo{};
      dir_.clear();
      Molecule m = fixtures::sample_closed_shell();
      c.spoil(m, bad);
      fixtures::write_fort3(m);
      fixtures::write_fort11(m);
      const testing_support::Outcome o = testing_support::load();
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_EQ(o.out.rfind(c.message, 0), 0u) << o.out;
    }
  }
}

TEST_F(LoaderTest, ExponentsThatAreNotPositiveStop) {
  // Both values are finite, so they get past the finiteness check and reach the sign check. Zero
  // is the boundary and must be refused too.
  for (const double alpha : {0.0, -1.5}) {
    SCARICA();
    VESPILO = Vespilo{};
    dir_.clear();
    Molecule m = fixtures::sample_closed_shell();
    m.prims[4].alpha = alpha;
    fixtures::write_fort3(m);
    fixtures::write_fort11(m);
    const testing_support::Outcome o = testing_support::load();
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out.rfind(" # BASE: fort.3, primitive 5: the exponent", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("is not positive"), std::string::npos) << o.out;
  }
}

TEST_F(LoaderTest, FirstOrderRealsThatAreNotFiniteStop) {
  const Molecule m = fixtures::sample_closed_shell();
  struct Case {
    const char* name;
    std::function<void(std::vector<fixtures::IordBlock>&)> spoil;
    bool dm;  // the density-matrix route
    const char* message;
  };
  // The index decides the number in the message. With 4 functions per orbital, coef[5] is the
  // second coefficient of orbital 2. Density rows are packed with lengths 1, 2, 3 and so on, so
  // dens[4] falls in row 3, which covers 3 to 5.
  const Case cases[] = {
      {"frequency", [](auto& b) { b[1].freq = kNaN; }, false, " # fort.23, component 2: the frequency is not finite"},
      {"origin", [](auto& b) { b[0].orig[2] = kInf; }, false, " # fort.23, component 1: the origin is not finite"},
      {"coefficient", [](auto& b) { b[2].coef[5] = kNaN; }, false,
       " # fort.23, component 3: the coefficients of orbital 2 are not finite"},
      {"density", [](auto& b) { b[0].dens[4] = -kInf; }, true,
       " # fort.23, component 1: density row 3 is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCARICA();
    VESPILO = Vespilo{};
    dir_.clear();
    fixtures::write_fort3(m);
    fixtures::write_fort11(m);
    // The blocks are built anew for each case because spoil changes them in place, while the
    // molecule is shared and stays constant.
    std::vector<fixtures::IordBlock> b = fixtures::sample_iord(m, 0.25, {});
    c.spoil(b);
    fixtures::write_iord(23, b, m.nbasis(), m.nocc);
    // Has to follow the reset above, which would otherwise clear the route again.
    VESPILO.switches.USE_DM = c.dm;
    const testing_support::Outcome o = testing_support::load();
    EXPECT_EQ(o.code, 1) << o.out;
    // The whole output is compared here, not just its start, so a stop must print this one line
    // and nothing else.
    EXPECT_EQ(o.out, std::string(c.message) + "\n");
  }
}

}  // namespace
}  // namespace karvo::data
