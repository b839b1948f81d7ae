// The response-density drivers on water: a^(r,R) against BRENTAX's
// polarizability for the same fort.22, the sign filters, the listing at the
// default print level and the display threshold.
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/weskar/options.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/responses.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/tests/weskar_fixture.h"

namespace weskar_test {
namespace {

#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

const std::string kBanner63 = "-----------------------TOTAL RESULTS---------------------------";
const std::string kBanner64 = "-----------------------TOTAL RESULTS----------------------------";
const std::string kTitleRR = "--------------------Integration of a^(r,R)---------------------";


// The total of the first driver of the listing.
std::vector<double> total(const std::string& out) {
  std::vector<double> t = tensor_after(out, kBanner63);
  return t.empty() ? tensor_after(out, kBanner64) : t;
}

double largest(const std::vector<double>& t) {
  double m = 0.0;
  for (double v : t) m = std::max(m, std::fabs(v));
  return m;
}

// The drivers' part of a listing: from the first title to the timing line.
std::string drivers_part(const std::string& out) {
  const std::size_t p = out.find("\n--------------");
  const std::size_t q = out.find("\n cpu time =");
  return p == std::string::npos || q == std::string::npos ? std::string() : out.substr(p + 1, q - p);
}

// BRENTAX's "POLARIZZABILITA' ELETTTRICA (A.U.)" block: rows X, Y, Z, by columns.
std::vector<double> brentax_alpha(const std::string& out) {
  const std::size_t p = out.find(" POLARIZZABILITA' ELETTTRICA (A.U.) -> ");
  if (p == std::string::npos) return {};
  const std::vector<std::string> ls = lines_of(out.substr(p));
  std::vector<double> t(9);
  for (int r = 0; r < 3; ++r) {
    const std::vector<double> v = numbers(ls[2 + r], 3);
    if (v.size() != 3) return {};
    for (int c = 0; c < 3; ++c) t[r + 3 * c] = v[c];
  }
  return t;
}

TEST(WeskarResponse, PolarizabilityIsBrentaxs) {
  const ChainFiles& w = ChainFiles::water_polar();
  NEED(w);
  const std::vector<double> ref = brentax_alpha(w.output("BRENTAX"));
  ASSERT_EQ(ref.size(), 9u) << w.output("BRENTAX");
  Weskar run(w);
  // The sign convention: a^(r,R)_jc = \int (r - R)_j rho^(c), rho^(c) the
  // density of fort.22's D^(R)_c, the response to the perturbation -r_c
  // (electrons pushed toward +c), so the integral is +alpha_jc, the sign
  // BRENTAX prints: no sign changed.  \int rho^(c) = 0, so the origin -o
  // does not matter; under C2V the unique cells carried onto their images
  // give the same total.
  for (const char* extra : {"", "-o 1.0 -2.0 3.0", "-s C2V"}) {
    const auto r = run(std::string("-i rR -chb 75 -leb 59 ") + extra);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<double> a = tensor_after(r.out, kBanner63, r.out.find(kTitleRR));
    ASSERT_EQ(a.size(), 9u) << r.out;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], ref[k], 1e-5 * largest(ref)) << extra << " element " << k;
  }
}

TEST(WeskarResponse, SignFilters) {
  const ChainFiles& w = ChainFiles::water_polar();
  NEED(w);
  Weskar run(w);
  const std::string args = "-i rR -chb 40 -leb 35 ";
  const auto plain = run(args), pos = run(args + "-edpp -soglia 0"), neg = run(args + "-edpn -soglia 0");
  for (const auto* r : {&plain, &pos, &neg}) ASSERT_EQ(r->status, 0) << r->out;
  const std::vector<double> a = total(plain.out), p = total(pos.out), n = total(neg.out);
  ASSERT_EQ(a.size(), 9u) << plain.out;
  ASSERT_EQ(p.size(), 9u) << pos.out;
  ASSERT_EQ(n.size(), 9u) << neg.out;
  // Dropping the negative values at each point leaves no negative total;
  // the two halves add up to the whole, and the negative half is there.
  double moved = 0.0;
  for (int k = 0; k < 9; ++k) {
    EXPECT_GE(p[k], 0.0) << k;
    EXPECT_LE(n[k], 0.0) << k;
    EXPECT_NEAR(p[k] + n[k], a[k], 1e-7 * largest(p)) << k;
    moved = std::max(moved, p[k] - a[k]);
  }
  EXPECT_GT(moved, 1e-2 * largest(a));
  // A threshold above every value leaves nothing.
  for (double v : total(run(args + "-edpp -soglia 1e6").out)) EXPECT_EQ(v, 0.0);

  // The kappa filters do not touch the polarizability.
  for (const char* f : {"-kp -soglia 0", "-kn -soglia 0"}) {
    const auto k = run(args + f);
    ASSERT_EQ(k.status, 0) << k.out;
    EXPECT_EQ(drivers_part(k.out), drivers_part(plain.out)) << f;
  }
  ASSERT_NE(drivers_part(plain.out), "");
}

TEST(WeskarResponse, KappaFilterActsOnKappaAloneAndNoneOnTheAnapole) {
  const ChainFiles& w = ChainFiles::water_all_orders();
  NEED(w);
  Weskar run(w);
  const std::string args = "-chb 30 -leb 23 ";
  // -kp is live on \hat(k)^(r,L) ...
  const auto k0 = run(args + "-i rL"), k1 = run(args + "-i rL -kp -soglia 0");
  ASSERT_EQ(k0.status, 0) << k0.out;
  ASSERT_EQ(k1.status, 0) << k1.out;
  const std::vector<double> a = total(k0.out), b = total(k1.out);
  ASSERT_EQ(b.size(), 9u) << k1.out;
  for (double v : b) EXPECT_GE(v, 0.0);
  EXPECT_NE(a, b);
  // ... and no filter reaches the anapole polarizability.
  const auto fp = run(args + "-i FP");
  ASSERT_EQ(fp.status, 0) << fp.out;
  ASSERT_EQ(total(fp.out).size(), 9u) << fp.out;
  for (const char* f : {"-edpp -soglia 0", "-edpn -soglia 0", "-kp -soglia 0", "-kn -soglia 0"})
    EXPECT_EQ(drivers_part(run(args + "-i FP " + f).out), drivers_part(fp.out)) << f;
}

// -v 0: each tensor driver prints its title, the banner, three rows and
// "Average" (kappa's parts a specific-rotation line after them); k' its
// title and one specific-rotation line.
TEST(WeskarResponse, ListingAtTheDefaultPrintLevel) {
  const ChainFiles& w = ChainFiles::water_all_orders();
  NEED(w);
  Weskar run(w);
  const auto r = run("-i alpha -i kappa -i FP -chb 30 -leb 23");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string row = R"( [ -]\d\.\d{8}E[+-]\d\d)";  // ES16.8
  const std::regex rows[3] = {std::regex("  xx=" + row + "  xy=" + row + "  xz=" + row),
                              std::regex("  yx=" + row + "  yy=" + row + "  yz=" + row),
                              std::regex("  zx=" + row + "  zy=" + row + "  zz=" + row)};
  const std::regex average("  Average" + row);
  const std::regex rotation(R"(  Specific Rotation  = [ -]{0,6}\d{1,7}\.\d{4} Deg dm\*\*\(-1\) \(g/ml\)\*\*\(-1\))");
  struct Driver {
    std::string title, banner;
    bool rotation;
  };
  const std::vector<Driver> drivers = {
      {kTitleRR, kBanner63, false},
      {"--------------------Integration of a^(p,R)---------------------", kBanner63, false},
      {"--------------------Integration of a^(r,P)---------------------", kBanner63, false},
      {"--------------------Integration of a^(p,P)---------------------", kBanner63, false},
      {"--------------------Integration of \\hat(k)^(r,L)----------------", kBanner64, true},
      {"--------------------Integration of \\hat(k)^(p,L)----------------", kBanner64, true},
      {"--------------------Integration of \\hat(k)^(l,R)----------------", kBanner64, true},
      {"--------------------Integration of \\hat(k)^(l,P)----------------", kBanner64, true},
      {"----------------------Integration of Tr(k^\\prime)---------------", "", true},
      {"--------------Integration of anapole polarizability-------------", kBanner63, false}};
  const std::vector<std::string> ls = lines_of(drivers_part(r.out));
  std::size_t i = 0;
  for (const Driver& d : drivers) {
    ASSERT_LT(i, ls.size()) << r.out;
    EXPECT_EQ(ls[i++], d.title);
    EXPECT_EQ(d.title.size(), d.title.find("a^") != std::string::npos ? 63u : 64u) << d.title;
    if (!d.banner.empty()) {
      ASSERT_LT(i + 4, ls.size()) << r.out;
      EXPECT_EQ(ls[i++], d.banner);
      for (const std::regex& re : rows) EXPECT_TRUE(std::regex_match(ls[i++], re)) << ls[i - 1];
      EXPECT_TRUE(std::regex_match(ls[i++], average)) << ls[i - 1];
    }
    if (d.rotation) {
      ASSERT_LT(i, ls.size()) << r.out;
      EXPECT_TRUE(std::regex_match(ls[i++], rotation)) << ls[i - 1];
    }
  }
  EXPECT_EQ(ls.size(), i) << r.out;
  EXPECT_EQ(count_prefix(r.out, "nucleus "), 0);

  // -v 1 adds one block per unique cell: "nucleus", symbol, rm, AUNIQ.
  const auto v = run("-i rR -i kprm -v 1 -s C2V -chb 30 -leb 23");
  ASSERT_EQ(v.status, 0) << v.out;
  EXPECT_TRUE(has_line(v.out, "nucleus O1     rm = 0.5669178 freq =   1")) << v.out;
  EXPECT_TRUE(has_line(v.out, "nucleus H1     rm = 0.6614041 freq =   2")) << v.out;
  EXPECT_EQ(count_prefix(v.out, "nucleus H2"), 0);
  const std::regex kprime(R"(nucleus H1     rm= 0\.6614041 [ -]\d\.\d{13}E[+-]\d\d freq=  2)");
  bool seen = false;
  for (const std::string& l : lines_of(v.out)) seen = seen || std::regex_match(l, kprime);
  EXPECT_TRUE(seen) << v.out;
}

// The accumulated total against its listing: a component below 1e-8
// prints as 0, the others as they are.
TEST(WeskarResponse, ComponentsBelowTheThresholdPrintAsZero) {
  const ChainFiles& w = ChainFiles::water_polar();
  NEED(w);
  Weskar run(w);
  const fs::path here = fs::current_path();
  fs::current_path(run.dir().path());
  std::string a0 = "WESKAR", a1 = "-i", a2 = "rR";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  karvo::weskar::WeskarSettings s;
  testing::internal::CaptureStdout();
  karvo::weskar::WESKAR_OPT(3, argv, s);
  fs::current_path(here);
  karvo::weskar::AUNIQ.assign(4, 1);
  karvo::weskar::Load_LEB(23, false);
  karvo::weskar::QUADRATURE.NCHB = 30;
  karvo::weskar::Load_CHEBY2(false);
  karvo::weskar::ResponseArgs a;
  a.R_ORIGIN = {0.3, -0.2, 0.1};
  karvo::weskar::INT_ALPHA(a, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  karvo::data::SCARICA();
  const std::array<double, 9> t = karvo::weskar::RESPONSE_TOTAL;
  const std::size_t from = out.find(kTitleRR);
  ASSERT_NE(from, std::string::npos) << out;
  const std::vector<std::string> ls = lines_of(out.substr(out.find(kBanner63, from)));
  ASSERT_GE(ls.size(), 4u);
  int small = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double v = t[r + 3 * c];
      const std::string field = ls[1 + r].substr(5 + 21 * c, 16);
      if (std::fabs(v) < 1e-8) {
        EXPECT_EQ(field, "  0.00000000E+00") << r << c << " " << v;
        small += v != 0.0;
      } else {
        EXPECT_NEAR(std::stod(field), v, 1e-8 * std::fabs(v)) << r << c;
      }
    }
  // Water's off-diagonal elements vanish by symmetry, up to rounding.
  EXPECT_GT(small, 0) << out;
}

}  // namespace
}  // namespace weskar_test
