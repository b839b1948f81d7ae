// The point-list reader: both forms, the nucleus test, its stops, and the
// grid TORVELD writes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "programs/weskar/nims.h"
#include "programs/weskar/tests/weskar_fixture.h"
#include "testsupport/capture_stop.h"

namespace weskar_test {
namespace {

using karvo::data::VESPILO;
namespace w = karvo::weskar;

// Replaces the whole of VESPILO, so no atom of an earlier case stays behind. NATOM and COORD are
// set from the same list, three coordinates per atom in x, y, z order; an empty list leaves no
// nucleus at all.
void set_atoms(const std::vector<std::array<double, 3>>& at) {
  VESPILO = karvo::data::Vespilo{};
  VESPILO.counts.NATOM = int(at.size());
  for (const auto& a : at) VESPILO.atoms.COORD.insert(VESPILO.atoms.COORD.end(), a.begin(), a.end());
}

struct Read {
  int code = -1;  // -1: returned
  std::string out;
  w::NisPoints pts;
};

// HMPNTS fills r.pts by reference inside the capture, so a list that stops it still gives back the
// code and the text printed up to the stop.
Read read_list(const std::string& path) {
  Read r;
  const karvo::test::StopOutcome s = karvo::test::capture_stop([&] { w::HMPNTS(path, r.pts); });
  r.code = s.code;
  r.out = s.out;
  return r;
}

// Low byte first by shifts, whatever the byte order of the host: 40 becomes the bytes 40, 0, 0, 0.
void le32(std::string& b, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 255);
}
// The bits of the float are copied, not its value converted, so a NaN goes into the record as it
// is.
void f32(std::string& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  le32(b, v);
}

// One record: the count, all x, all y, all z; `count` may differ from the
// points held.
std::string unformatted(const std::vector<std::array<float, 3>>& p, std::int32_t count) {
  // The payload is 4 bytes of count and 12 per point: three points give 4 + 36 = 40 bytes.
  std::string payload;
  le32(payload, std::uint32_t(count));
  for (int k = 0; k < 3; ++k)
    for (const auto& q : p) f32(payload, q[std::size_t(k)]);
  // The payload length stands before and after the payload, as in a Fortran sequential record, and
  // does not count the two markers themselves.
  std::string rec;
  le32(rec, std::uint32_t(payload.size()));
  rec += payload;
  le32(rec, std::uint32_t(payload.size()));
  return rec;
}

TEST(WeskarPoints, TheTextAndUnformattedForms) {
  karvo::test::ScratchDir d("weskarpts");
  // Two nuclei on z, at 0 and 2 bohr, so the z values 1.9991 and 2.0011 below test the distance to
  // the second one.
  set_atoms({{0.0, 0.0, 0.0}, {0.0, 0.0, 2.0}});
  // 1/3 is not exact in a float. The expected value is the widened float, not 1.0 / 3.0, which
  // would differ from the eighth digit or so.
  const float third = 1.0f / 3.0f;
  struct Case {
    const char* what;
    std::string bytes;
    bool unformatted;
    int count;
    std::vector<std::array<double, 3>> kept;
  };
  // In the mixed case, 3ENT4+ is postfix and gives 7, and 1ENT2/ gives 0.5. In the record of three
  // points the last lies 0.0005 bohr from the first nucleus, so the count is 3 and two points are
  // kept.
  const Case cases[] = {
      // Blank lines, labels of any word, commas, and expressions in both passes.
      {"mixed lines", "1 2 3\n\nBQ 0.5, -1 2\n   \nX 4 5 6\n3ENT4+ 1ENT2/ -2\n", false, 4,
       {{1, 2, 3}, {0.5, -1, 2}, {4, 5, 6}, {7, 0.5, -2}}},
      // 0.0009 bohr from a nucleus is dropped, 0.0011 kept, exactly 0.001
      // dropped; the count still counts them.
      {"near nuclei", "0.0009 0 0\n0.0011 0 0\n0.001 0 0\n0 0 1.9991\n0 0 2.0011\n", false, 5,
       {{0.0011, 0, 0}, {0, 0, 2.0011}}},
      {"empty", "", false, 0, {}},
      {"blank lines only", "\n\n  \n", false, 0, {}},
      {"one record", unformatted({{1, 2, 3}, {third, 0, 0}, {0, 0, 0.0005f}}, 3), true, 3,
       {{1, 2, 3}, {double(third), 0, 0}}},
      {"a record of no points", unformatted({}, 0), true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.put("list", c.bytes);
    // The blanks after the name must be dropped: the listing checked below shows the path without
    // them.
    const Read r = read_list(d.file("list") + "   ");
    ASSERT_EQ(r.code, -1) << r.out;
    EXPECT_EQ(r.pts.unformatted, c.unformatted);
    const std::string form = c.unformatted ? " seems unformatted and containing" : " seems formatted and containing";
    // The first line counts the points read, the second those left after the nucleus test: 5 and 2
    // for the near nuclei.
    EXPECT_EQ(r.out, " file " + d.file("list") + form + karvo::rt::fmt_i(c.count, 9) + " points\n" +
                         " Nucleus Independent points are" + karvo::rt::fmt_i(int(c.kept.size()), 9) + "\n");
    // A fatal check, since the loop below indexes NIS_POINTS by the number of points expected.
    ASSERT_EQ(r.pts.NPTS, int(c.kept.size()));
    for (std::size_t p = 0; p < c.kept.size(); ++p)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(r.pts.NIS_POINTS[3 * p + k], c.kept[p][std::size_t(k)]) << p;
  }
  // Without nuclei every point stays.
  set_atoms({});
  // This point would be dropped with the nucleus at the origin still set.
  d.put("list", "0 0 0\n");
  EXPECT_EQ(read_list(d.file("list")).pts.NPTS, 1);
}

TEST(WeskarPoints, BadListsStop) {
  karvo::test::ScratchDir d("weskarpts");
  set_atoms({{0.0, 0.0, 0.0}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::string bytes;  // empty with absent: no file
    bool absent;
    int code;
    std::string message;
  };
  // Each message is a fragment to be found in the output, with LIST standing for the path. In the
  // last case one point gives a payload of 16 bytes, while a count of 2 needs 28.
  const Case cases[] = {
      {"missing file", "", true, 1, "HMPNTS: file does not exist: "},
      {"five fields", "1 2 3\n  a b,c d   e  \n", false, 1,
       " file LIST seems formatted and containing        1 points\n HMPNTS: number of fields non allowed           5\n"
       " a b,c d   e\n"},
      {"two fields", "1 2\n", false, 1, "HMPNTS: number of fields non allowed           2\n 1 2\n"},
      {"not a number", "1 2 x\n", false, 1, " LA LINEA:"},
      {"not finite", "1 2 1E999\n", false, 1, "point 1 is not finite"},
      {"NaN in a record", unformatted({{0, 0, 1}, {nan, 0, 0}}, 2), false, 1, "point 2 is not finite"},
      // The framing does not match the count: the bytes are read as text.
      {"count off by one", unformatted({{1, 2, 3}}, 2), false, 1, "seems formatted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list of the case before is removed first; otherwise a case marked absent could find it.
    d.remove("list");
    if (!c.absent) d.put("list", c.bytes);
    const Read r = read_list(d.file("list"));
    EXPECT_EQ(r.code, c.code) << r.out;
    std::string message = c.message;
    const std::size_t at = message.find("LIST");
    if (at != std::string::npos) message.replace(at, 4, d.file("list"));
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  }
}

// TORVELD's default grid, with and without its "BQ" labels: 125 points.
TEST(WeskarPoints, ReadsTorveldsGrid) {
  // With no nuclei set, none of the 125 points can be dropped.
  set_atoms({});
  for (const char* args : {"", "-bq"}) {
    SCOPED_TRACE(args);
    // A new directory for each run, so the second pass cannot read the grid of the first.
    karvo::test::ScratchDir d("weskarpts");
    const karvo::test::ProgramRun t = d.run_program("TORVELD", "", args);
    ASSERT_EQ(t.status, 0) << t.out;
    const std::string grid = text_of(d.file("grid.xyz"));
    EXPECT_EQ(grid.find("BQ") != std::string::npos, std::string(args) == "-bq");
    const Read r = read_list(d.file("grid.xyz"));
    ASSERT_EQ(r.code, -1) << r.out;
    EXPECT_FALSE(r.pts.unformatted);
    EXPECT_EQ(r.pts.count, 125);
    ASSERT_EQ(r.pts.NPTS, 125);
    // The corners of the default box, -1 to 1 bohr.
    double lo = 0.0, hi = 0.0;
    // All three coordinates share one minimum and one maximum. Both start at 0, so a grid on one
    // side of the origin would fail one of the two checks.
    for (double v : r.pts.NIS_POINTS) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 1.0);
  }
}

}  // namespace
}  // namespace weskar_test
