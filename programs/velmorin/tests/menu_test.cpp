// The surface and colour-map menu and its plot: levels, colours, every
// command, the sections and the scratch file, the graphic file's lifecycle.
#include <cmath>
#include <set>

#include "analysis/graphics/prim3d.h"
#include "programs/velmorin/tests/menu_support.h"
#include "programs/velmorin/vlm.h"
#include "runtime/format.h"

namespace velmorin_test {
namespace {

std::string fl(const std::string& fmt, auto... v) {
  std::string s = rt::ff(fmt, v...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The last line of a run's output that begins with prefix.
std::string last_with(const std::string& out, const std::string& prefix) {
  std::string r;
  // A later match replaces an earlier one, so r ends as the last menu shows it. It stays empty
  // when no line has the prefix.
  for (const std::string& l : lines_of(out))
    if (l.compare(0, prefix.size(), prefix) == 0) r = l;
  return r;
}

// Both fields run from -3 to 3: box.grid holds x + y + z at 5 points a side from -1 to 1,
// flat.grid holds x - 2y on the single plane z = 0.5. The limits 3.0 and -3.0 expected below come
// from there.
class Menu : public InScratch {
 protected:
  void SetUp() override {
    InScratch::SetUp();
    write_molecule({{"H1", 0.0, 0.0, 0.3, 1.0}, {"H2", 0.0, 0.0, -0.3, 1.0}}, 1);
    write_box("box.grid", {-1, -1, -1}, {5, 5, 5}, 0.5, [](double x, double y, double z) { return x + y + z; });
    write_box("flat.grid", {-1, -1, 0.5}, {5, 5, 1}, 0.5, [](double x, double y, double) { return x - 2 * y; });
  }
};

// Colours go linearly from 44 to 76: 2.0 is halfway from -2 to 6, hence 44 + 16 = 60. Values
// outside the bounds take the end colours, and equal bounds, which leave no range to divide by,
// take the middle one.
TEST(DcmColor, MapsTheBoundsAndStaysInTheScale) {
  EXPECT_EQ(vm::DCM_COLOR(-2.0, -2.0, 6.0), 44);
  EXPECT_EQ(vm::DCM_COLOR(6.0, -2.0, 6.0), 76);
  EXPECT_EQ(vm::DCM_COLOR(2.0, -2.0, 6.0), 60);
  EXPECT_EQ(vm::DCM_COLOR(-9.0, -2.0, 6.0), 44);
  EXPECT_EQ(vm::DCM_COLOR(9.0, -2.0, 6.0), 76);
  EXPECT_EQ(vm::DCM_COLOR(1.0, 1.0, 1.0), 60);
  for (double v : {-5.0, 0.0, 0.3, 1.0, 5.0}) {
    const int c = vm::DCM_COLOR(v, 1.0, 0.0);
    EXPECT_GE(c, 44);
    EXPECT_LE(c, 76);
  }
  vm::CubeStats st;
  st.CUBE_MIN = 0.5, st.CUBE_MAX = 7.25;
  vm::PropertySettings s;
  vm::dcm_bounds(s, st);
  EXPECT_EQ(s.DCM_MIN, 0.5);
  EXPECT_EQ(s.DCM_MAX, 7.25);
  // A negative minimum makes the range symmetric about zero with the smaller magnitude, so -3.5
  // and 7.25 give -3.5 and 3.5. The bounds go back to 0 first because dcm_bounds keeps those
  // already set: the last case trims -2 and 5 to -2 and 2 and does not take the cube's.
  st.CUBE_MIN = -3.5;
  s.DCM_MIN = s.DCM_MAX = 0;
  vm::dcm_bounds(s, st);
  EXPECT_EQ(s.DCM_MIN, -3.5);
  EXPECT_EQ(s.DCM_MAX, 3.5);
  s.DCM_MIN = -2, s.DCM_MAX = 5;
  vm::dcm_bounds(s, st);
  EXPECT_EQ(s.DCM_MIN, -2);
  EXPECT_EQ(s.DCM_MAX, 2);
}

TEST(ColourMapLevels, StartScalingAndZero) {
  vm::PropertySettings s;
  vm::CubeStats st;
  st.CUBE_MIN = 0.0, st.CUBE_MAX = 1.0;
  // The first level is PERC times the maximum, 0.9, and with SCALING 4 each further one is half
  // the one before. The next would be 0.05625, below EPSI = 0.1, so the list ends after four.
  s.PERC = 0.9, s.SCALING = 4, s.EPSI = 0.1;
  const std::vector<double> want = {0.9, 0.45, 0.225, 0.1125};
  const auto lev = vm::colour_map_levels(s, st, 1.0, 0.0, true);
  ASSERT_EQ(lev.size(), want.size());
  for (std::size_t q = 0; q < want.size(); ++q) EXPECT_NEAR(lev[q], want[q], 1e-15);
  // A signed field puts the negative levels behind the positive ones: indices 0 to 3, then 4 to 7
  // starting at -0.9, then zero at 8. The last argument decides whether that zero level is added,
  // so false leaves eight.
  s.SIGNED_FIELD = true;
  st.CUBE_MIN = -1.0;
  const auto sl = vm::colour_map_levels(s, st, 1.0, -1.0, true);
  ASSERT_EQ(sl.size(), 9u);
  EXPECT_NEAR(sl[4], -0.9, 1e-15);
  EXPECT_EQ(sl[8], 0.0);
  EXPECT_EQ(vm::colour_map_levels(s, st, 1.0, -1.0, false).size(), 8u);
  s.SCALING = 1;
  EXPECT_EQ(vm::colour_map_levels(s, st, 1.0, -1.0, true), std::vector<double>{0.0});
  // Never more than 999 generated levels.
  s.SCALING = 2, s.EPSI = 0.0, s.SIGNED_FIELD = false;
  st.CUBE_MIN = 0.0;
  EXPECT_EQ(vm::colour_map_levels(s, st, 1.0, 0.0, true).size(), 999u);
}

// Each case is one run with input typed into the menu. An empty want means that no output line may
// start with the prefix.
struct MenuCase {
  const char* grid;
  std::vector<std::string> opts;
  const char* input;
  const char* prefix;
  std::string want;  // the last line with the prefix
};

TEST_F(Menu, CommandsFieldCountsAndClamping) {
  // The labels have to outlive the table, since MenuCase keeps prefix as a bare pointer into them.
  const std::string iso = "  Isosurface Values...vv", type = "  Surface type..............s",
                    col = "  Contour color.............c", thick = "  Contour thickness.........t",
                    fat = "  MoMo scale factor.........f", start = "  Starting contour level....s";
  // Six isosurface values are refused and leave the default 0.05, while five are taken; colour 40
  // leaves 32, and type 7 after 2 gives 0. The key s means the surface type for the box but the
  // starting contour for the flat grid, where it needs two values and stores the second as
  // negative: 1 3 becomes 1.0 and -3.0, and a lone 1 changes nothing.
  const std::vector<MenuCase> cases = {
      {"box.grid", {}, "vv 0.1 0.2 0.3\n", iso.c_str(), fl("(A, 6ES11.3)", iso, 0.1, 0.2, 0.3)},
      {"box.grid", {}, "vv 1 2 3 4 5 6\n", iso.c_str(), fl("(A, 6ES11.3)", iso, 0.05)},
      {"box.grid", {}, "vv 1 2 3 4 5\n", iso.c_str(), fl("(A, 6ES11.3)", iso, 1.0, 2.0, 3.0, 4.0, 5.0)},
      {"box.grid", {}, "c 40\n", col.c_str(), fl("(A, I3)", col, 32)},
      {"box.grid", {}, "c 27\n", col.c_str(), fl("(A, I3)", col, 27)},
      {"box.grid", {}, "s 2\n", type.c_str(), fl("(A, I3)", type, 2)},
      {"box.grid", {}, "s 2\ns 7\n", type.c_str(), fl("(A, I3)", type, 0)},
      {"box.grid", {}, "s 2 3\n", type.c_str(), fl("(A, I3)", type, 0)},
      {"box.grid", {}, "t -0.7\n", thick.c_str(), fl("(A, F9.4)", thick, 0.7)},
      {"box.grid", {}, "t\n", thick.c_str(), fl("(A, F9.4)", thick, 0.5)},
      {"box.grid", {}, "f -2 5\nT 3\n", fat.c_str(), fl("(A, F9.4)", fat, 0.1)},
      {"box.grid", {}, "f 3 2 *\n", fat.c_str(), fl("(A, F9.4)", fat, 0.1)},
      {"box.grid", {}, "f 3,2,*\n", fat.c_str(), fl("(A, F9.4)", fat, 0.1)},
      {"flat.grid", {"-l", "4"}, "s 1 3\n", start.c_str(), fl("(A, 2E13.5)", start, 1.0, -3.0)},
      {"flat.grid", {"-l", "4"}, "s 1\n", start.c_str(), fl("(A, 2E13.5)", start, 3.0, -3.0)},
      {"flat.grid", {"-l", "4"}, "z\n", "  Delete zero", fl("(A, L3)", "  Delete zero...............z", false)},
      {"flat.grid", {"-l", "4"}, "l 1\nl 5\n", "  Scaling", fl("(A, I3)", "  Scaling...................l", 5)},
      {"flat.grid", {"-DCM", "0", "0"}, "m 0.5\n", "  Min DCM", fl("(A, ES13.5)", "  Min DCM value.............m", 0.5)},
      {"flat.grid", {"-DCM", "0", "0"}, "m 0.5\n", "  Max DCM", fl("(A, ES13.5)", "  Max DCM value.............M", 3.0)},
      {"flat.grid", {"-DCM", "0", "0"}, "M 0.25\n", "  Max DCM", fl("(A, ES13.5)", "  Max DCM value.............M", 0.25)},
      {"flat.grid", {"-DCM", "-2", "5"}, "", "  Max DCM", fl("(A, ES13.5)", "  Max DCM value.............M", 2.0)},
      {"flat.grid", {}, "cube a\n", "  To write", ""},
  };
  for (const MenuCase& c : cases) {
    std::vector<std::string> args = {"EXTERNAL", c.grid};
    args.insert(args.end(), c.opts.begin(), c.opts.end());
    const Outcome o = run(args, c.input);  // end of input quits
    ASSERT_EQ(o.code, 0) << c.input << o.out;
    EXPECT_EQ(last_with(o.out, c.prefix), c.want) << c.input;
  }
}

TEST_F(Menu, UnknownWordsAndWrongCountsReprintTheMenuUnchanged) {
  const Outcome one = run({"EXTERNAL", "box.grid"}, "q\n");
  ASSERT_EQ(one.code, 0);
  const std::string tail = one.out.substr(one.out.find(" Cube min value"));
  const Outcome o = run({"EXTERNAL", "box.grid"}, "hello 1\nvv\nq 1\ncube\nt 1 2\nz\nq\nnot read\n");
  ASSERT_EQ(o.code, 0);
  const std::string t = o.out.substr(o.out.find(" Cube min value"));
  std::string want;
  // Six lines are refused and each brings the menu back, so with the opening menu there are seven
  // copies; q then ends the run before the last line is read. The z is refused here, though the
  // flat grid accepts it with scaling on.
  for (int k = 0; k < 7; ++k) want += tail;
  EXPECT_EQ(t, want);
  const Outcome f = run({"EXTERNAL", "flat.grid"}, "");
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(count_lines(f.out, "  <Enter> to plot or q to quit"), 1);
  EXPECT_EQ(count_lines(f.out, "  Isosurface"), 0);
  EXPECT_EQ(count_lines(f.out, "  Starting contour"), 0);
}

TEST_F(Menu, CubeOnAnExistingFileAsksToOverwrite) {
  // The menu appends .cub to the name it is given, so this file is the one that cube X runs into.
  // A free name is also asked about, with "write" in place of "overwrite".
  put_file("X.cub", "kept\n");
  const Outcome o = run({"EXTERNAL", "box.grid"}, "cube X\nn\nq\n");
  ASSERT_EQ(o.code, 0);
  EXPECT_NE(o.out.find("overwrite file: X.cub? y/n"), std::string::npos);
  EXPECT_EQ(text_of("X.cub"), "kept\n");
  const Outcome w = run({"EXTERNAL", "box.grid"}, "cube Y\ny\nq\n");
  EXPECT_NE(w.out.find("write file: Y.cub? y/n"), std::string::npos);
  EXPECT_NE(w.out.find(" Cube Av = "), std::string::npos);
  EXPECT_TRUE(fs::exists("Y.cub"));
}

// A 41^3 box: three families of 41 sections, each closed by its 999 record.
TEST_F(Menu, BoxPlotWritesThreeFamiliesAndKeepsOnlyTheSurfaceFromTypeOne) {
  write_box("big.grid", {-2, -2, -2}, {41, 41, 41}, 0.1, [](double x, double y, double z) { return x + y + z; });
  // The scratch file is gone once the run ends, so the hook copies its records into last_curves
  // before that. The destructor removes the hook even when an assertion leaves the test early.
  HookCurves hook;
  Outcome o = run({"EXTERNAL", "big.grid"}, "\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " num. valori curve di livello   1"));
  EXPECT_TRUE(has_line(o.out, fl("(7ES11.3)", 0.05)));
  const std::vector<CurveRec> recs = last_curves();
  EXPECT_FALSE(fs::exists("curve"));
  std::array<std::set<long>, 3> pos;
  int fam = 0, drawn = 0;
  for (const CurveRec& c : recs) {
    if (c.K == 999) {
      EXPECT_EQ(c.x, 0.0);
      ++fam;
      continue;
    }
    // fam counts the closed families and so is the index of the open one. A point after the third
    // 999 would index past pos and p.
    ASSERT_LT(fam, 3);
    ++drawn;
    const double p[3] = {c.x, c.y, c.z};
    // In family fam the coordinate with that index is fixed within a section, so distinct values
    // count sections. Rounding to millionths keeps floating-point noise from counting one section
    // twice.
    pos[std::size_t(fam)].insert(std::lround(p[fam] * 1e6));
  }
  EXPECT_EQ(fam, 3);
  for (const auto& f : pos) EXPECT_EQ(f.size(), 41u);
  const std::size_t lines0 = graphic_lines("VLM.3d").size();
  // This type of plot writes one graphic line per curve point; the remaining lines are the model,
  // which the type 1 check below adds back.
  const std::size_t model = lines0 - std::size_t(drawn);
  ASSERT_GT(lines0, std::size_t(drawn));
  // A second plot starts the file afresh.
  o = run({"EXTERNAL", "big.grid"}, "\n\n");
  EXPECT_EQ(graphic_lines("VLM.3d").size(), lines0);
  // Type 1: the points of the active curves and the model only.
  o = run({"EXTERNAL", "big.grid", "-s", "1"}, "\n");
  ASSERT_EQ(o.code, 0) << o.out;
  // The saved records go back into a file so that read_curves can rebuild the curves and mark the
  // active ones, whose points are then counted.
  write_curves("c.scr", recs);
  rt::UnitFile u = rt::UnitFile::open(8, "c.scr", rt::OpenStatus::Old);
  vm::CurveStore cs;
  vm::read_curves(u, cs);
  std::size_t pts = 0;
  for (const auto& f : cs.fam)
    for (const vm::Curve& c : f)
      if (c.ATTIVA) pts += std::size_t(c.NP);
  const auto l1 = graphic_lines("VLM.3d");
  EXPECT_EQ(l1.size(), pts + model);
  EXPECT_EQ(l1[0].code, karvo::graphics::GRAPHIC_3D_CODES[14]);
  EXPECT_FALSE(fs::exists("curve"));
}

TEST_F(Menu, FlatGridShowsTheColourMapWithOneFamily) {
  HookCurves hook;
  // Default SCALING 0: no contours, only the model.
  Outcome o = run({"EXTERNAL", "flat.grid", "-s", "5"}, "\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " num. valori curve di livello   0"));
  ASSERT_EQ(last_curves().size(), 1u);
  EXPECT_EQ(last_curves()[0].K, 999);
  EXPECT_EQ(o.out.find("Triangolazione"), std::string::npos);
  const std::size_t model = graphic_lines("VLM.3d").size();
  // Contours with scaling; the colour map with -DCM: four vertices per point.
  o = run({"EXTERNAL", "flat.grid", "-l", "4", "-DCM", "0", "0"}, "\n");
  ASSERT_EQ(o.code, 0) << o.out;
  int fams = 0, curves = 0;
  for (const CurveRec& c : last_curves()) fams += c.K == 999, curves += c.K == 3;
  EXPECT_EQ(fams, 1);
  EXPECT_GT(curves, 0);
  const auto l = graphic_lines("VLM.3d");
  std::size_t squares = 0;
  for (const GLine& g : l)
    if (g.code.rfind(" Q", 0) == 0) {
      ++squares;
      EXPECT_NEAR(g.z, 0.49, 1e-9);
    }
  EXPECT_EQ(squares, 4u * 25u);
  EXPECT_GT(l.size(), squares + model);
  // The first point (-1, -1) holds 1 on the range -3..3.
  EXPECT_EQ(l[0].code, " Q21 ");
}

TEST_F(Menu, GraphicFileOfTheLastFinishedPlotSurvivesAStop) {
  put_file("VLM.3d", "an earlier drawing\n");
  // A bad number before any plot: everything as it was.
  Outcome o = run({"EXTERNAL", "box.grid"}, "t 1..2\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("LA LINEA:"), std::string::npos) << o.out;
  EXPECT_EQ(text_of("VLM.3d"), "an earlier drawing\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
  EXPECT_EQ(names.count("curve"), 0u);
  for (const std::string& n : names) EXPECT_EQ(n.find(".karvo."), std::string::npos) << n;
  // After a plot: that plot's file, while the menu waits and after a stop.
  o = run({"EXTERNAL", "box.grid"}, "\n");
  ASSERT_EQ(o.code, 0);
  const std::string plotted = text_of("VLM.3d");
  ASSERT_NE(plotted, "an earlier drawing\n");
  // The old text is put back so that equality proves the next run wrote the file. There s 0 undoes
  // -s 2 and the empty line plots, so the drawing must match the default one before 1..2 stops the
  // program.
  put_file("VLM.3d", "an earlier drawing\n");
  o = run({"EXTERNAL", "box.grid", "-s", "2"}, "s 0\n\nt 1..2\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(text_of("VLM.3d"), plotted);
  EXPECT_FALSE(fs::exists("curve"));
}

}  // namespace
}  // namespace velmorin_test
