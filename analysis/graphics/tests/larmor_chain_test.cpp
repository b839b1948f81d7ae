// Streamlines of the Larmor current of the helium atom: an s basis through
// the module chain, the gauge origin at the nucleus, so the current is
// -(1/2) rho B x r and every line about the field is a circle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/graphics/streamlines.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trt_editor.h"
#include "analysis/graphics/trtparams.h"
#include "modules/quilmer/tests/chain.h"

namespace karvo::graphics {
namespace {

class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~CurrentDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(LarmorStreamline, HeliumLineClosesOnItsCircle) {
  quilmer_test::Dir d;
  quilmer_test::Chain ch;
  std::ostringstream he;
  he.precision(12);
  he << "HE1 0 0 0\n";
  for (int k = 0; k < 8; ++k) he << "S 1\n" << 0.1 * std::pow(3.0, k) << "\n";
  ASSERT_TRUE(quilmer_test::chain(d, ch, quilmer_test::teskaro_deck("", "D2H", he.str()), 1));

  CurrentDir here(d.path());
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  const graphics_test::Dialogue load = graphics_test::scripted("", [] { data::carica(); });
  ASSERT_EQ(load.code, -1) << load.out;
  ASSERT_TRUE(data::VESPILO.switches.LOADED);

  clear_trt_start_list();
  open_text_unit(7, "he.3d");
  open_text_unit(8, "TRAIETT.txt");
  const double B[3] = {0, 0, 1};
  double CO[3] = {0, 0, 0}, V1[3] = {-3, -3, -3}, V2[3] = {3, 3, 3};
  const graphics_test::Dialogue run =
      graphics_test::scripted("\nI 1 0 0 1 0 7000\n\n", [&] { CUR3DB(B, 0, 0, CO, V1, V2); });
  ASSERT_EQ(run.code, -1) << run.out;
  close_text_unit(7);
  close_text_unit(8);

  const std::size_t at = run.out.find(" curva     1 chiusa    ");
  ASSERT_NE(at, std::string::npos) << run.out;
  const int steps = std::stoi(run.out.substr(at + 23, 8));
  EXPECT_NEAR(steps, std::ceil((2 * std::numbers::pi - 0.01) / 0.001), 1);

  const auto log = graphics_test::lines_of("TRAIETT.txt");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "curva     1    1.0000000    0     1");
  EXPECT_EQ(log.back(), "curva     1 chiusa    ");
  EXPECT_EQ(int(log.size()) - 2, 1 + steps / 10);  // the start and every D/H = 10 steps
  for (std::size_t i = 1; i + 1 < log.size(); ++i) {
    ASSERT_EQ(log[i].size(), 80u) << log[i];
    double v[5];
    for (int c = 0; c < 5; ++c) v[c] = std::stod(log[i].substr(16 * c, 16));
    EXPECT_NEAR(std::hypot(v[0], v[1]), 1.0, 1e-6) << i;
    EXPECT_NEAR(v[2], 0.0, 1e-6) << i;
    // The Larmor current of a spherical density: |J| = rho r / 2.
    EXPECT_NEAR(v[3], 0.5 * v[4], 1e-6 * v[4]) << i;
  }
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  clear_trt_start_list();
  reset_trt_params();
}

}  // namespace
}  // namespace karvo::graphics
