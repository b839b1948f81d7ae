#include "modules/frame/opfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "runtime/stop.h"

namespace fs = std::filesystem;
using namespace karvo;
namespace op = karvo::frame::opfile;

namespace {

struct TempDir {
  fs::path old = fs::current_path();
  fs::path dir;
  TempDir() {
    dir = fs::temp_directory_path() / ("opfile_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~TempDir() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

std::vector<double> seq(std::size_t n, double base) {
  std::vector<double> v(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = base + double(k);
  return v;
}

}  // namespace

TEST(OpFile, LabelsAndForms) {
  EXPECT_EQ(op::make_label(5), "OP05ORIGIN");
  EXPECT_EQ(op::make_label(5, "H1"), "OP05H1    ");
  EXPECT_EQ(op::make_label(1, "TOOLONG"), "");
  EXPECT_EQ(op::op_of("OP28C     "), 28);
  EXPECT_EQ(op::op_of("**ULTIMO**"), 0);
  for (int n = 1; n <= 30; ++n) {
    const bool sq = n == 24 || n == 25 || n == 27 || n == 28;
    EXPECT_EQ(op::form_of_label(op::make_label(n)), sq ? op::Form::Square : op::Form::Packed) << n;
  }
  EXPECT_EQ(op::block_words(4, op::Form::Packed), 10);
  EXPECT_EQ(op::block_words(4, op::Form::Square), 16);
}

// A file as PORMELD builds it: short end record, then entries appended over
// the end record, each followed by the long one.  Every reader path sees the
// same entries, and the layout is the one of the record counts.
TEST(OpFile, WriteAppendAndLookUp) {
  TempDir tmp;
  const int nb = 2;
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Unknown);
  op::write_end_short(f);

  auto append = [&](const std::string& label, int nc, std::array<double, 3> o) {
    ASSERT_FALSE(op::find(f, label, nb));
    f.backspace(1);
    const auto form = op::form_of_label(label);
    auto blocks = seq(std::size_t(nc * op::block_words(nb, form)), 10.0 * op::op_of(label));
    op::write_entry(f, label, nc, o, blocks, nb, form);
    op::write_end_long(f);
  };
  append("OP05ORIGIN", 3, {0, 0, 0});
  append("OP24ORIGIN", 3, {1, 2, 3});
  append(op::make_label(20, "H1"), 3, {0.5, 0, 0});
  append(op::make_label(20, "H2"), 3, {-0.5, 0, 0});
  f.close();

  // Record counts: header + 3 x 2 rows per entry, end record: 4 x 7 + 1.
  f = rt::UnitFile::open(20, rt::OpenStatus::Old);
  int nrec = 0;
  rt::RecordReader r;
  std::vector<std::size_t> sizes;
  while (f.try_read(r)) {
    ++nrec;
    sizes.push_back(r.size());
  }
  EXPECT_EQ(nrec, 29);
  EXPECT_EQ(sizes[0], 10u + 4u + 24u);
  EXPECT_EQ(sizes[1], 8u);   // packed row 1
  EXPECT_EQ(sizes[2], 16u);  // packed row 2
  EXPECT_EQ(sizes[8], 16u);  // square row 1 of OP24
  EXPECT_EQ(sizes.back(), 10u + 4u + 24u);

  auto hs = op::scan(f, nb);
  ASSERT_EQ(hs.size(), 4u);
  EXPECT_EQ(hs[1].label, "OP24ORIGIN");
  EXPECT_EQ(hs[1].origin[2], 3.0);
  auto mag = op::scan_prefix(f, "OP20", nb);
  ASSERT_EQ(mag.size(), 2u);
  EXPECT_EQ(mag[1].point(), "H2    ");

  auto d = op::load(f, "OP05ORIGIN", nb);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ndim, 3);
  // Packed component 2 of OP05: words 3..5 hold 53, 54, 55.
  EXPECT_EQ(d->at(2, 1, 1), 53.0);
  EXPECT_EQ(d->at(2, 1, 2), 54.0);
  EXPECT_EQ(d->at(2, 2, 1), 54.0);
  EXPECT_EQ(d->at(2, 1, 2, true), -54.0);
  auto rxl = op::load(f, "OP24ORIGIN", nb);
  ASSERT_TRUE(rxl);
  EXPECT_EQ(rxl->form, op::Form::Square);
  EXPECT_EQ(rxl->at(3, 2, 1), 240.0 + 8 + 2);
  EXPECT_FALSE(op::find(f, "OP06ORIGIN", nb));
  // Not found leaves the file behind the end record: a new entry may follow.
  EXPECT_FALSE(f.try_read(r));
}

TEST(OpFile, NewFileHoldsOnlyTheShortEndRecord) {
  TempDir tmp;
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Unknown);
  op::write_end_short(f);
  f.rewind();
  auto h = op::read_header(f);
  EXPECT_TRUE(h.is_end());
  EXPECT_FALSE(h.has_origin);
  EXPECT_TRUE(op::scan(f, 3).empty());
}

// A file without an end record reads past its end: the unit file's I/O stop.
TEST(OpFile, MissingEndRecordStops) {
  TempDir tmp;
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Unknown);
  std::vector<double> m{1.0};
  op::write_entry(f, "OP01ORIGIN", 1, {0, 0, 0}, m, 1, op::Form::Packed);
  testing::internal::CaptureStdout();
  try {
    op::find(f, "OP05ORIGIN", 1);
    FAIL() << "no stop";
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.code(), 1);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("fort.20"), std::string::npos) << out;
}

// A header with a negative component count is refused, naming the file.
TEST(OpFile, NegativeComponentCountStops) {
  TempDir tmp;
  auto f = rt::UnitFile::open(20, rt::OpenStatus::Unknown);
  op::write_header(f, "OP05ORIGIN", -3, {0, 0, 0});
  op::write_end_short(f);
  testing::internal::CaptureStdout();
  try {
    op::find(f, "OP06ORIGIN", 2);
    FAIL() << "no stop";
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.code(), 1);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n OPFILE: NO. DI COMPONENTI NEGATIVO NELL'INTESTAZIONE OP05ORIGIN (FILE fort.20)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("MISER, MISER!"), std::string::npos) << out;
}
