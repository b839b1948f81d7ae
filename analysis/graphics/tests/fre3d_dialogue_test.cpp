// The arrow plots' dialogues, point sources and extra arrows, on runs that
// evaluate no field (no point, or points given with their vectors).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/graphics/fre3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/fre3d_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"

namespace {

using namespace karvo;
using namespace graphics_test;

// Data marked loaded so that the dialogues run; every case here evaluates
// no field.
class ArrowDialogue : public ::testing::Test {
 protected:
  // VESPILO is global, so its previous LOADED value is saved here and put back in TearDown. A test
  // may therefore clear the switch without affecting the next one. Unit 7 has to be open before a
  // plot runs, because the arrows are written to it.
  void SetUp() override {
    loaded_ = data::VESPILO.switches.LOADED;
    data::VESPILO.switches.LOADED = true;
    graphics::open_text_unit(7, "g.3d");
  }
  void TearDown() override { data::VESPILO.switches.LOADED = loaded_; }
  // Closing the unit first puts everything written to it into the file before the file is parsed.
  // It also means unit 7 is closed after this call, so a test that draws again must reopen it, and
  // reopening starts g.3d afresh.
  std::vector<GLine> graphic() {
    if (graphics::text_unit_open(7)) graphics::close_text_unit(7);
    return glines("g.3d");
  }
  InDir dir_;
  bool loaded_ = false;
  // These arrays go to the plots as writable pointers, and a key such as B or G changes the
  // caller's copy. The scripts that use those keys pass local arrays instead; gtest builds a new
  // fixture for each test, so nothing carries over between tests.
  double B[3] = {0, 0, 1}, G[3] = {0, 0, 0};
  // An empty box: RF below RI.
  double RI[3] = {0, 0, 0}, RF[3] = {-1, -1, -1};
};

// The last parameter block a dialogue printed.
std::string last_block(const Dialogue& d, const std::string& dashes) {
  const std::size_t e = d.out.rfind(dashes + "\n");
  // The search restarts one character before the closing line, otherwise it would find that same
  // line again.
  const std::size_t b = d.out.rfind(dashes + "\n", e - 1);
  return d.out.substr(b, e - b);
}
// The dialogues rule their blocks with one of two widths. The leading space here and the newline
// added in last_block pin the width, so a search for 52 dashes cannot match inside a line of 54.
const std::string D52 = " " + std::string(52, '-'), D54 = " " + std::string(54, '-');

TEST_F(ArrowDialogue, Fre3dKeysAndTheirReplacements) {
  struct Case {
    const char* lines;
    int blocks;
    const char* shows;
  };
  // Each entry holds the lines typed at the block, the number of times the block is then printed,
  // and a row of the last one. The first print counts too: VELO and a blank line give 2 blocks and
  // T, while VELO twice gives 3 blocks and F. A negative value is not stored as typed but gives a
  // value that depends on the key, such as 9.0000 for FATT -1 and 0.3000 for FRAC -2. JTERM 3 and
  // 7 leave the 2 passed as the second argument, whereas METH 99 is taken unchecked.
  const Case cases[] = {
      {"\n", 1, " arrow fatt a0/J.......FATT   10.0000"},
      {"y\n", 1, " cutoff min/max.........FMM    0.0000    0.1000"},
      {"n\n\n", 2, " J.B>J*frac color......FRAC    1.0000"},
      {"b 0 0 2\n\n", 2, " magnetic field...........B    0.0000    0.0000    1.0000"},
      {"B 0 0\nFATT\n\n", 3, " arrow fatt a0/J.......FATT   10.0000"},
      {"FATT -1\n\n", 2, " arrow fatt a0/J.......FATT    9.0000"},
      {"FMM -1 -1\n\n", 2, " cutoff min/max.........FMM    0.0010    0.2000"},
      {"frac 0\n\n", 2, " J.B>J*frac color......FRAC    0.0000"},
      {"FRAC -2\n\n", 2, " J.B>J*frac color......FRAC    0.3000"},
      {"JTERM 3\nJTERM 7\n\n", 3, " comp 0=p+d,1=p,2=d...JTERM    2"},
      {"LUNA 0\nLUNA 2\n\n", 3, " 0=length,1=area.......LUNA    1"},
      {"METH 99\n\n", 2, " method 0,1,2,3,4......METH   99"},
      {"VELO\nVELO\n\n", 3, " Velocity plot.........VELO    F"},
      {"VELO\n", 2, " Velocity plot.........VELO    T"},
      {"STEP -3\n\n", 2, " arrow density.........STEP    0.4000"},
      {"STEP 0\n\n", 2, " arrow density.........STEP    0.4000"},
      {"G 1 2 3\n\n", 2, " gauge origin.............G    1.0000    2.0000    3.0000"},
  };
  for (const Case& c : cases) {
    // Fresh arrays for each case, since the B and G keys write through these pointers and would
    // otherwise change what the next case starts from.
    double b[3] = {0, 0, 1}, g[3] = {0, 0, 0}, ri[3] = {0, 0, 0}, rf[3] = {-1, -1, -1};
    // The appended lines answer the questions after the block. Entries that already end with their
    // own accepting blank line send one blank more, which takes the default of the first question.
    const Dialogue d = scripted(std::string(c.lines) + "\nn\nn\nn\n",
                                [&] { graphics::FRE3D(b, 2, 0, g, ri, rf, 1); });
    EXPECT_EQ(d.code, -1) << c.lines << d.out;
    EXPECT_EQ(d.count(" FRE3D\n"), c.blocks) << c.lines << d.out;
    // The added newline ties the match to the end of the row, so a value with further digits, such
    // as METH 990 for METH 99, would not pass.
    EXPECT_TRUE(last_block(d, D52).find(std::string(c.shows) + "\n") != std::string::npos)
        << c.lines << d.out;
    // The block shows the field as a unit vector, 0 0 1, but the caller's array receives the 2
    // that was typed.
    if (std::string(c.lines) == "b 0 0 2\n\n") {
      EXPECT_EQ(b[2], 2.0);
    }
    if (std::string(c.lines) == "G 1 2 3\n\n") {
      EXPECT_EQ(g[2], 3.0);
    }
  }
}

TEST_F(ArrowDialogue, Fre3dKindsAndEndOfInput) {
  const Dialogue two = scripted("\nn\nn\nn\n", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 2); });
  EXPECT_TRUE(two.has(" campo dE/dt..............E")) << two.out;
  EXPECT_FALSE(two.has("VELO")) << two.out;
  EXPECT_TRUE(two.has(" dE/dt direction y/n? [n]")) << two.out;
  // An unknown kind is stopped only once the block has been accepted, and before the box is
  // printed.
  const Dialogue four = scripted("\n", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 4); });
  EXPECT_EQ(four.code, 1);
  EXPECT_TRUE(four.has("\n campo ???\n")) << four.out;
  EXPECT_FALSE(four.has("lower vertex")) << four.out;
  // End of input accepts the block, and every question takes its default.
  const Dialogue eof = scripted("", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  EXPECT_EQ(eof.code, -1) << eof.out;
  EXPECT_EQ(eof.count(" FRE3D\n"), 1);
  EXPECT_TRUE(eof.has(" B direction y/n? [n]\n")) << eof.out;
  // Values still required at end of input stop, naming what is missing.
  struct Stop {
    const char* script;
    const char* says;
  };
  // After the block the questions come in a fixed order: point file, reference arrow, direction
  // arrow. The first script ends when the three components are due, the second gives only two of
  // the three position values, and the third gives the direction arrow's position but no length.
  for (const Stop& s : {Stop{"\nn\ny\n", "FRE3D: reference arrow components missing"},
                        Stop{"\nn\ny\n1 2 3\n0 0\n", "FRE3D: reference arrow position missing"},
                        Stop{"\nn\nn\ny\n0 0 0\n", "FRE3D: arrow length missing"}}) {
    const Dialogue d = scripted(s.script, [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
    EXPECT_EQ(d.code, 1) << s.script;
    EXPECT_TRUE(d.has(s.says)) << s.script << d.out;
  }
  // A zero step is refused with a message and the former 0.4 stays, while the negative step in the
  // table above gives 0.4 without this message being checked.
  const Dialogue zero = scripted("STEP 0\n\nn\nn\nn\n", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  EXPECT_TRUE(zero.has("\n STEP 0 refused, kept    0.4000\n")) << zero.out;
  // With the switch off the run stops before printing any block, so the whole output is the single
  // refusal line.
  data::VESPILO.switches.LOADED = false;
  const Dialogue off = scripted("", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  EXPECT_EQ(off.code, 1);
  EXPECT_EQ(off.out, " FRE3D: dati per uso vespilo non caricati\n");
}

TEST_F(ArrowDialogue, Fre3dEmptyBoxAndTheExtraArrows) {
  // The reference arrow lies outside FMM: not drawn, and the maximum is
  // printed before it.  The direction arrow: the seven vertices along z.
  const Dialogue d = scripted("\nn\ny\n1 0 0\n0 0 0\ny\n0 0 0\n2\n",
                              [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" used           0  points over           0  calculated\n")) << d.out;
  EXPECT_TRUE(d.has(" |J| max     0.0000000 a.u.\n")) << d.out;
  const auto g = graphic();
  ASSERT_EQ(g.size(), 7u);
  // For length 2 the shaft runs from z = 0 to 1.5 with half-width 1/12, and the head goes from
  // half-width 0.25 at z = 1.5 to its tip at z = 2. Seven lines in all also prove that the
  // reference arrow added none.
  const double want[7][3] = {{0, 0.0833333, 1.5}, {0, 0.0833333, 0}, {0, -0.0833333, 0},
                             {0, -0.0833333, 1.5}, {0, 0.25, 1.5},   {0, -0.25, 1.5},
                             {0, 0, 2}};
  for (int k = 0; k < 7; ++k) {
    EXPECT_NEAR(g[k].x, want[k][0], 1e-12);
    EXPECT_NEAR(g[k].y, want[k][1], 1e-7);
    EXPECT_NEAR(g[k].z, want[k][2], 1e-7);
    EXPECT_EQ(g[k].code, " s ");
    // The last column counts down from 7 on the first vertex to 1 on the tip.
    EXPECT_EQ(g[k].value, 7 - k);
  }
  // A zero field: no direction question at all.
  double b0[3] = {0, 0, 0};
  const Dialogue z = scripted("\nn\nn\n", [&] { graphics::FRE3D(b0, 0, 0, G, RI, RF, 1); });
  EXPECT_FALSE(z.has("direction")) << z.out;
  // A reference arrow inside FMM is drawn with the plot's colour rule.
  graphics::open_text_unit(7, "g.3d");
  // The three components are spread over two lines, with a comma in the first: reading goes on to
  // the next line until all three are there. Their length 0.05 lies between the cutoffs 0 and 0.1,
  // so this arrow is drawn, with code z where the direction arrow had s.
  const Dialogue r = scripted("\nn\ny\n0.05,0\n0\n1 1 1\nn\n", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  const auto g2 = graphic();
  ASSERT_EQ(g2.size(), 7u) << r.out;
  EXPECT_EQ(g2[0].code, " z ");
}

TEST_F(ArrowDialogue, ExternalPointFiles) {
  // Too many points, a missing file, a negative count and a short record
  // stop before any drawing.
  ASSERT_TRUE(python_points("big.pts", "[(0.0,0.0,0.0)]*n", 200001, 200001)) << "python3 with struct";
  ASSERT_TRUE(python_points("neg.pts", "[]", 0, -1));
  ASSERT_TRUE(python_points("short.pts", "[(1.0,2.0,3.0)]*n", 3, 3, 4));
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"big.pts", " FRE3D: too much points max      200000\n"},
      {"none.pts", "none.pts"},
      {"neg.pts", "neg.pts"},
      {"short.pts", "short.pts"},
  };
  for (const Case& c : cases) {
    // A blank line accepts the block, y chooses a point file, and the next line names it. Except
    // for the oversized file, the message has to contain the file name.
    const Dialogue d = scripted(std::string("\ny\n") + c.file + "\n",
                                [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
    EXPECT_EQ(d.code, 1) << c.file << d.out;
    EXPECT_TRUE(d.has(c.says)) << c.file << d.out;
    EXPECT_FALSE(d.has("used")) << c.file << d.out;
  }
  const Dialogue m = scripted("\ns\nbig.pts\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  EXPECT_EQ(m.code, 1);
  EXPECT_TRUE(m.has(" FRE3DMOV: troppi punti max      200000\n")) << m.out;
  // The runs above all shared unit 7, so one empty file shows that none of them drew anything.
  EXPECT_TRUE(graphic().empty());
  // End of input where the name is due.
  const Dialogue e = scripted("\ny\n", [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.has("file name missing")) << e.out;
}

TEST_F(ArrowDialogue, MovieWithoutFramesAndTooLargeGrid) {
  {
    // The temporary stream is destroyed at the end of the statement, which writes the text to disk
    // before the movie runs.
    std::ofstream("FRAMES.txt") << "old\n";
  }
  const Dialogue d = scripted("NFRM 0\n\nn\nn\nn\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" numero di frame nel movie......NFRM    0\n")) << d.out;
  EXPECT_TRUE(d.has(" Frame  0    0 punti, modulo max JB(r)     0.0000\n")) << d.out;
  // The printed maximum, 1e-6, is below the minimum, 1e6, as no point has supplied a step.
  EXPECT_TRUE(d.has(" step max...0.1000E-05\n step min...0.1000E+07\n")) << d.out;
  // With no frames an existing FRAMES.txt keeps its content; the second run below shows that a
  // missing one is created empty.
  EXPECT_EQ(text_of("FRAMES.txt"), "old\n");
  EXPECT_EQ(graphics::GRAPHIC_UNIT, 7);
  std::remove("FRAMES.txt");
  scripted("NFRM 0\n\nn\nn\nn\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  EXPECT_TRUE(fs::exists("FRAMES.txt"));
  EXPECT_EQ(text_of("FRAMES.txt"), "");
  // The movie's own replacements and its Italian acceptance.
  const Dialogue k = scripted("FATT -1\nDTMP -1\nNFRM -4\ns\nY\n\nn\nn\nn\n",
                              [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  EXPECT_EQ(k.count(" FRE3DMOV\n"), 6) << k.out;
  const std::string blk = last_block(k, D54);
  EXPECT_TRUE(blk.find(" scala frecce a0/J...FATT   10.0000\n") != std::string::npos) << blk;
  EXPECT_TRUE(blk.find(" delta time.....................DTMP  1.000000\n") != std::string::npos) << blk;
  EXPECT_TRUE(blk.find(" numero di frame nel movie......NFRM    1\n") != std::string::npos) << blk;
  // 200001 grid points stop before any drawing.
  double rf[3] = {200000, 0, 0};
  const Dialogue big = scripted("STEP 1\n\nn\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, rf); });
  EXPECT_EQ(big.code, 1);
  EXPECT_TRUE(big.has(" FRE3DMOV: troppi punti max      200000\n")) << big.out;
  EXPECT_FALSE(big.has("Frame"));
  EXPECT_TRUE(graphic().empty());
  // The graphic unit has to be 7 after a stop as well as after a normal return, or later plots
  // would write elsewhere.
  EXPECT_EQ(graphics::GRAPHIC_UNIT, 7);
}

TEST_F(ArrowDialogue, ExternalCurrentGrid) {
  // Seven points with their own vectors; 3 and 5 (index 2 and 4) lie at
  // the same distance from the file point (0, 0, 0).
  const double P[] = {9, 9, 9, 8, 8, 8, 1, 0, 0, 7, 7, 7, -1, 0, 0, 6, 6, 6, 0, 5, 0};
  const double J[] = {0, 0, 0, 0, 0, 0, 0.05, 0, 0, 0, 0, 0, 0.07, 0, 0, 0, 0, 0, 0.09, 0, 0};
  const double J0[21] = {};
  (void)J0;
  ASSERT_TRUE(python_points("one.pts", "[(0.0,0.0,0.0)]", 1, 1));
  // The file point takes the vector of the nearest given point. Index 2 at (1, 0, 0) and index 4
  // at (-1, 0, 0) are both at distance 1, and the lower index wins: the arrow is centred at x = 1
  // and the maximum is 0.05, not 0.07.
  const Dialogue f = scripted("\ns\none.pts\nn\nn\n", [&] {
    graphics::FRE3D_GCE(B, RI, RF, nullptr, nullptr, 1000, P, J, 180000, 0, 7);
  });
  EXPECT_TRUE(f.has(" Disegnati           1  punti su           1  calcolati\n")) << f.out;
  EXPECT_TRUE(f.has(" Modulo massimo JB(r)...    0.0500\n")) << f.out;
  auto a = arrows(graphic());
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[0].centre[0], 1.0, 1e-6);
  // NP = 0: nothing drawn for a file point.
  graphics::open_text_unit(7, "g.3d");
  const Dialogue none = scripted("\ns\none.pts\nn\nn\n", [&] {
    graphics::FRE3D_GCE(B, RI, RF, nullptr, nullptr, 1000, P, J, 180000, 0, 0);
  });
  EXPECT_TRUE(none.has(" Disegnati           0  punti su           1  calcolati\n")) << none.out;
  EXPECT_TRUE(graphic().empty());
  // A box holding none, then the reference arrow, which leaves J alone; an
  // Italian block is not accepted by S or Y.
  graphics::open_text_unit(7, "g.3d");
  // A copy taken before the run, to compare after the reference arrow has been drawn.
  const std::vector<double> before(J, J + 21);
  const Dialogue box = scripted("S\nY\n\nn\ns\n0.1 0 0\n0 0 0\nn\n", [&] {
    graphics::FRE3D_GCE(B, RI, RF, nullptr, nullptr, 1000, P, J, 180000, 0, 7);
  });
  // The question appears three times: S and Y only repeat it, and the blank line accepts.
  EXPECT_EQ(box.count(" ok? [s]\n"), 3) << box.out;
  EXPECT_TRUE(box.has(" Disegnati           0  punti su           0  calcolati\n")) << box.out;
  EXPECT_EQ(std::vector<double>(J, J + 21), before);
  EXPECT_EQ(arrows(graphic()).size(), 1u);
  // The whole box: every point inside is counted, the zero vectors are not
  // drawn; the field arrow has code 21.
  graphics::open_text_unit(7, "g.3d");
  double ri[3] = {-10, -10, -10}, rf[3] = {10, 10, 10};
  // Three of the seven vectors are not zero. With the field arrow that makes four arrows of seven
  // lines, 28 in all, so index 21 is the first line of the field arrow.
  const Dialogue all = scripted("\nn\nn\ns\n0 0 0\n1\n", [&] {
    graphics::FRE3D_GCE(B, ri, rf, nullptr, nullptr, 1000, P, J, 180000, 0, 7);
  });
  EXPECT_TRUE(all.has(" Disegnati           3  punti su           7  calcolati\n")) << all.out;
  const auto g = graphic();
  ASSERT_EQ(g.size(), 28u);
  EXPECT_EQ(g[21].code, " z ");
  // A zero field: the question is still asked, and nothing is drawn.
  graphics::open_text_unit(7, "g.3d");
  double b0[3] = {0, 0, 0};
  // Unlike FRE3D, which skips the direction question for a zero field, this plot asks it and reads
  // the position and length even though no arrow follows.
  const Dialogue z = scripted("\nn\nn\ns\n0 0 0\n1\n", [&] {
    graphics::FRE3D_GCE(b0, RI, RF, nullptr, nullptr, 1000, P, J, 180000, 0, 7);
  });
  EXPECT_TRUE(z.has(" campo magnetico........B    0.0000    0.0000    0.0000\n")) << z.out;
  EXPECT_TRUE(z.has(" disegno il vettore B? [n]\n")) << z.out;
  EXPECT_EQ(z.code, -1);
  EXPECT_TRUE(graphic().empty());
}

TEST_F(ArrowDialogue, SiblingKeysAndStops) {
  // JTERM 4 is valid here, where the row lists 0 to 4. FORCE3D below lists 0 to 3 and after the
  // same key shows the 1 it was passed.
  const Dialogue v = scripted("JTERM 4\n\nn\nn\nn\n", [&] { graphics::VOR3D(B, 1, 0, G, RI, RF); });
  EXPECT_TRUE(last_block(v, D54).find(" 0=par+dia,1=par,2=dia,3=S,4=A.JTERM    4\n") != std::string::npos)
      << v.out;
  EXPECT_TRUE(v.has(" Disegnati           0  punti su           0  calcolati\n")) << v.out;
  const Dialogue f = scripted("JTERM 4\n\nn\n", [&] { graphics::FORCE3D(1, 0, G, RI, RF); });
  EXPECT_TRUE(last_block(f, D54).find(" 0=par+dia,1=par,2=dia,3=lazz..JTERM    1\n") != std::string::npos)
      << f.out;
  EXPECT_FALSE(f.has("freccia")) << f.out;
  // In this plot y does not accept the block, so three are printed: the first, one after FMM and
  // one after y. FRE3DSB below does accept Y and prints two.
  const Dialogue gr = scripted("FMM -1 -1\ny\n\nn\n", [&] { graphics::GRARO3D(RI, RF); });
  EXPECT_EQ(gr.count(" GRARO3D\n"), 3) << gr.out;
  EXPECT_TRUE(gr.has(" Modulo massimo gradiente rho     0.0000\n")) << gr.out;
  const Dialogue sb = scripted("FMM -1 -1\nY\nn\nn\n", [&] { graphics::FRE3DSB(0, 0, RI, RF); });
  EXPECT_EQ(sb.count(" FRE3DSB - STRONG B\n"), 2) << sb.out;
  EXPECT_TRUE(last_block(sb, D52).find(" cutoff min/max.........FMM    0.0010    0.2000\n") !=
              std::string::npos)
      << sb.out;
  // The axis 0 0 2 is shown as a unit vector. The same FMM -1 -1 gives an upper cutoff of 0.1 here
  // but 0.2 in FRE3DSB, so these replacements cannot be shared between the plots.
  const Dialogue sp = scripted("Q 0 0 2\nFMM -1 -1\n\nn\nn\n", [&] { graphics::FRE3DSP(RI, RF, 1); });
  EXPECT_TRUE(sp.has(" quantization axis........Q    0.0000    0.0000    1.0000\n")) << sp.out;
  EXPECT_TRUE(last_block(sp, D52).find(" cutoff min/max.........FMM    0.0010    0.1000\n") !=
              std::string::npos)
      << sp.out;
  EXPECT_TRUE(sp.has(" Q direction y/n? [n]\n")) << sp.out;
  // Equal corners make the box the single point (0, 0, 0) instead of the fixture's empty box.
  double ri[3] = {0, 0, 0}, rf[3] = {0, 0, 0};
  const Dialogue k4 = scripted("\nn\n", [&] { graphics::FRE3DSP(ri, rf, 4); });
  EXPECT_EQ(k4.code, 1);
  EXPECT_TRUE(k4.has(" FRE3DSP: kind not allowed\n")) << k4.out;
  data::VESPILO.switches.LOADED = false;
  // The signatures differ, so the name selects the call, and the same name is then expected in the
  // message. Comparing the whole output also shows that nothing is printed before the refusal.
  for (const char* name : {"VOR3D", "FORCE3D", "GRARO3D", "FRE3DSB", "FRE3DSP", "FRE3DMOV"}) {
    const Dialogue d = scripted("", [&] {
      const std::string n(name);
      if (n == "VOR3D") graphics::VOR3D(B, 0, 0, G, RI, RF);
      if (n == "FORCE3D") graphics::FORCE3D(0, 0, G, RI, RF);
      if (n == "GRARO3D") graphics::GRARO3D(RI, RF);
      if (n == "FRE3DSB") graphics::FRE3DSB(0, 0, RI, RF);
      if (n == "FRE3DSP") graphics::FRE3DSP(RI, RF, 1);
      if (n == "FRE3DMOV") graphics::FRE3DMOV(B, 0, 0, G, RI, RF);
    });
    EXPECT_EQ(d.code, 1) << name;
    EXPECT_EQ(d.out, " " + std::string(name) + ": dati per uso vespilo non caricati\n");
  }
}

}  // namespace
