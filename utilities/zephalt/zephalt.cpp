#include "utilities/zephalt/zephalt.h"

#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/linea.h"
#include "runtime/clock.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/unitfile.h"

namespace karvo::zephalt {

namespace {

using rt::RecordReader;
using rt::RecordWriter;
using rt::UnitFile;

constexpr std::size_t kInt = 4, kReal = 8;

std::string bytes_text(std::size_t n) { return std::to_string(n) + " bytes"; }

// Every record is read at the exact length its layout gives; anything else
// is a file of another layout (or cut short) and stops the run.
void expect_length(const UnitFile& u, const RecordReader& r, std::size_t want, const char* what) {
  if (r.size() != want)
    u.fail(std::string(what) + ": a record of " + bytes_text(r.size()) + " where the layout gives " +
           bytes_text(want));
}

// A length or record count from a record: zero or less gives an empty item.
std::size_t length_of(int64_t n) { return n > 0 ? std::size_t(n) : 0; }

struct Buffers {
  std::vector<int32_t> I;
  std::vector<double> R;
};

// Where Part A's records lead: the counts that govern the later records.
struct Counts {
  int32_t H = 0, NATOM = 0, NBASIS = 0, NPRIM = 0;
  int32_t NMOTOT = 0, NOCC = 0;
  int symbol = 6;  // width of the centre symbols: 6, or 4 (8-character labels then)
  std::size_t label() const { return symbol == 6 ? 10 : 8; }
};

// The header of Part A as it stands in fort.3 (short or long form) or in the
// container (short form only).  Returns the counts; the closed-shell test is
// made on the long form's flags.
Counts read_header(const UnitFile& u, RecordReader& r, bool from_fort3) {
  constexpr std::size_t kShort = 4 + 4 * kInt + kReal, kLong = kShort + 2 * kInt;
  if (!(r.size() == kShort || (from_fort3 && r.size() == kLong)))
    expect_length(u, r, kShort, "the header");
  Counts c;
  r.chars(4);
  c.H = r.i4();
  c.NATOM = r.i4();
  c.NBASIS = r.i4();
  c.NPRIM = r.i4();
  r.r8();
  if (r.size() == kLong) {
    const bool rcs = r.logical(), unr = r.logical();
    if (!rcs || unr)
      frame::ARRESTO(u.name() +
                     ": the header does not mark restricted closed-shell data; ZEPHALT packs closed-shell "
                     "wavefunctions only");
  }
  if (c.NBASIS <= 0) frame::ARRESTO(u.name() + ": NBASIS = " + std::to_string(c.NBASIS) + " in the header");
  return c;
}

// A centre record is the symbol and four reals: its length gives the width.
int symbol_width(const UnitFile& u, const RecordReader& r) {
  if (r.size() == 6 + 4 * kReal) return 6;
  if (r.size() == 4 + 4 * kReal) return 4;
  u.fail("the first centre record: " + bytes_text(r.size()) + ", neither a 6- nor a 4-character symbol and four reals");
}

// The sizing pass over Part A: every count that sizes a buffer is first
// checked against the record that holds its items.
struct Sizes {
  Counts c;
  int64_t NI = 0, NR = 0;
};

Sizes sizing_pass(UnitFile& u, bool from_fort3) {
  Sizes s;
  u.rewind();
  RecordReader r = u.read();
  s.c = read_header(u, r, from_fort3);
  Counts& c = s.c;
  const int64_t nb = c.NBASIS;
  if (c.NATOM > 0) {
    c.symbol = symbol_width(u, u.read());
    u.skip(c.NATOM - 1);
  }
  for (int64_t n : {int64_t(c.NPRIM), nb})
    if (n > 0) u.skip(int(n));
  // The symmetry section: its second record holds H integers, the next three
  // 6 H reals each.
  u.skip(1);
  r = u.read();
  const std::size_t h = length_of(c.H);
  expect_length(u, r, h * kInt, "the operation record of the symmetry section");
  r = u.read();
  expect_length(u, r, 6 * h * kReal, "the first matrix record of the symmetry section");
  u.skip(int(nb) + 3);
  s.NI = (int64_t(c.H) / nb + 1) * nb;
  s.NR = (6 * int64_t(c.H) / nb + 1) * nb;
  auto grow = [](int64_t& v, int64_t n) { v = n > v ? n : v; };
  r = u.read();
  expect_length(u, r, 4 * kInt, "the record of K1 to K4");
  const int32_t k1 = r.i4(), k2 = r.i4(), k3 = r.i4(), k4 = r.i4();
  if (k1 != 0) {
    for (int32_t k : {k1, k2}) {
      r = u.read();
      expect_length(u, r, length_of(k) * kInt, "a combination record");
      grow(s.NI, k);
      u.skip(1);
    }
    for (int32_t j = 0; j < k3; ++j) {
      r = u.read();
      const int32_t n = r.i4();
      expect_length(u, r, kInt + length_of(n) * kInt, "a combination record of integers");
      grow(s.NI, n);
    }
    for (int32_t j = 0; j < k4; ++j) {
      r = u.read();
      const int32_t n = r.i4();
      expect_length(u, r, kInt + length_of(n) * kReal, "a combination record of reals");
      grow(s.NR, n);
    }
  }
  r = u.read();
  const int32_t k5 = r.i4();
  expect_length(u, r, kInt + length_of(k5) * kInt, "the representation record");
  grow(s.NI, k5);
  u.skip(1);
  for (std::size_t j = 0; j < length_of(k5); ++j) u.skip(1);
  u.skip(int(nb));
  r = u.read();
  const int32_t l = r.i4();
  expect_length(u, r, kInt + length_of(l) * kInt, "the record of L integers");
  grow(s.NI, l);
  // The orbital-count record's M integers pass through the integer buffer too.
  r = u.read();
  if (r.size() < 3 * kInt) expect_length(u, r, 3 * kInt, "the orbital-count record");
  c.NMOTOT = r.i4();
  c.NOCC = r.i4();
  const int32_t m = r.i4();
  expect_length(u, r, 3 * kInt + length_of(m) * kInt, "the orbital-count record");
  grow(s.NI, m);
  if (s.NI < 0) s.NI = 0;
  if (s.NR < 0) s.NR = 0;
  return s;
}

// One record copied from src to dst through the buffers.
class Copy {
 public:
  Copy(UnitFile& src, UnitFile& dst, Buffers& b) : src_(src), dst_(dst), b_(b) {}

  RecordReader& take() { return r_ = src_.read(); }
  RecordReader& rec() { return r_; }
  const UnitFile& src() const { return src_; }
  void expect(std::size_t want, const char* what) const { expect_length(src_, r_, want, what); }

  int32_t i4() {
    const int32_t v = r_.i4();
    w_.i4(v);
    return v;
  }
  void r8() { w_.r8(r_.r8()); }
  void chars(std::size_t n) { w_.chars(r_.chars(n), n); }
  void ints(int64_t n) {
    const std::size_t k = fit(n, b_.I.size(), "integer");
    r_.i4(std::span<int32_t>(b_.I.data(), k));
    w_.i4(std::span<const int32_t>(b_.I.data(), k));
  }
  void reals(int64_t n) {
    const std::size_t k = fit(n, b_.R.size(), "real");
    r_.r8(std::span<double>(b_.R.data(), k));
    w_.r8(std::span<const double>(b_.R.data(), k));
  }
  void put() {
    dst_.write(w_);
    w_.clear();
  }

  // Records of one layout: n records, each `ints` integers and `reals` reals.
  void records(int64_t n, int64_t ints_each, int64_t reals_each, const char* what) {
    for (int64_t j = 0; j < n; ++j) {
      take();
      expect(length_of(ints_each) * kInt + length_of(reals_each) * kReal, what);
      ints(ints_each);
      reals(reals_each);
      put();
    }
  }
  // A record of a leading count n and n items.
  int32_t counted(bool of_reals, const char* what) {
    take();
    if (r_.size() < kInt) expect(kInt, what);
    const int32_t n = i4();
    expect(kInt + length_of(n) * (of_reals ? kReal : kInt), what);
    if (of_reals)
      reals(n);
    else
      ints(n);
    put();
    return n;
  }

 private:
  std::size_t fit(int64_t n, std::size_t cap, const char* kind) const {
    const std::size_t k = length_of(n);
    if (k > cap)
      src_.fail(std::to_string(k) + " " + kind + " items, more than the buffer of " + std::to_string(cap) +
                " that the sizing pass made");
    return k;
  }
  UnitFile& src_;
  UnitFile& dst_;
  Buffers& b_;
  RecordReader r_;
  RecordWriter w_;
};

// Part A: the molecule file.
void copy_molecule(Copy& cp, Counts& c, bool from_fort3) {
  {
    // The header goes out in its short form; its flags were tested by the
    // sizing pass.
    cp.take();
    cp.chars(4);
    c.H = cp.i4();
    c.NATOM = cp.i4();
    c.NBASIS = cp.i4();
    c.NPRIM = cp.i4();
    cp.r8();
    if (!from_fort3) cp.expect(4 + 4 * kInt + kReal, "the header");
    cp.put();
  }
  const std::size_t sym = std::size_t(c.symbol);
  for (int32_t j = 0; j < c.NATOM; ++j) {
    cp.take();
    cp.expect(sym + 4 * kReal, "a centre record");
    cp.chars(sym);
    for (int k = 0; k < 4; ++k) cp.r8();
    cp.put();
  }
  // TESKARO adds the input coefficient after the five reals that every
  // reader takes; the container keeps the five.
  for (int32_t j = 0; j < c.NPRIM; ++j) {
    RecordReader& r = cp.take();
    if (!(from_fort3 && r.size() > 5 * kReal && r.size() % kReal == 0)) cp.expect(5 * kReal, "a primitive record");
    cp.reals(5);
    cp.put();
  }
  cp.records(c.NBASIS, 5, 0, "a basis-function record");
  {
    // The first symmetry record as TESKARO writes it (four integers, two
    // reals, six class integers) or in its shorter form, copied whole.
    RecordReader& r = cp.take();
    constexpr std::size_t kShort = 4 * kInt + 2 * kReal, kLong = kShort + 6 * kInt;
    if (r.size() != kLong) cp.expect(kShort, "the first record of the symmetry section");
    const bool whole = r.size() == kLong;
    cp.ints(4);
    cp.reals(2);
    if (whole) cp.ints(6);
    cp.put();
  }
  cp.records(1, c.H, 0, "the operation record of the symmetry section");
  cp.records(3, 0, 6 * int64_t(c.H), "a matrix record of the symmetry section");
  cp.records(1, c.H, 0, "the inverse record of the symmetry section");
  cp.records(c.NBASIS, c.H, 0, "a function-image record of the symmetry section");
  cp.take();
  cp.expect(4 * kInt, "the record of K1 to K4");
  const int32_t k1 = cp.i4(), k2 = cp.i4(), k3 = cp.i4(), k4 = cp.i4();
  cp.put();
  if (k1 != 0) {
    cp.records(2, k1, 0, "a combination record");
    cp.records(2, k2, 0, "a combination record");
    for (int32_t j = 0; j < k3; ++j) cp.counted(false, "a combination record of integers");
    for (int32_t j = 0; j < k4; ++j) cp.counted(true, "a combination record of reals");
  }
  const int32_t k5 = cp.counted(false, "the representation record");
  cp.records(1, k5, 0, "the representation-dimension record");
  cp.records(k5, k5, 0, "a representation-product record");
  cp.records(c.NBASIS, 0, c.NBASIS, "a record of NBASIS reals");
  cp.counted(false, "the record of L integers");
  cp.take();
  if (cp.rec().size() < 3 * kInt) cp.expect(3 * kInt, "the orbital-count record");
  c.NMOTOT = cp.i4();
  c.NOCC = cp.i4();
  const int32_t m = cp.i4();
  cp.expect(3 * kInt + length_of(m) * kInt, "the orbital-count record");
  cp.ints(m);
  cp.put();
}

// Part B: the orbital records; the density rows after them stay behind.
void copy_orbitals(Copy& cp, const Counts& c) {
  for (int32_t j = 0; j < c.NMOTOT; ++j) {
    cp.take();
    cp.expect(kReal + 8 + std::size_t(c.NBASIS) * kReal, "an orbital record");
    cp.r8();
    cp.chars(8);
    cp.reals(c.NBASIS);
    cp.put();
  }
}

// Parts C and D: a first-order file.  A component header in the file may
// carry its frequency and origin after the label; only the label is kept.
void copy_first_order(Copy& cp, const Counts& c, bool from_file) {
  const std::size_t label = c.label();
  auto label_record = [&](bool header) {
    RecordReader& r = cp.take();
    if (!(header && from_file && r.size() == label + 4 * kReal)) cp.expect(label, "a label record");
    cp.chars(label);
    cp.put();
  };
  for (int block = 0; block < 3; ++block) {
    label_record(true);
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t i = 1; i <= c.NBASIS; ++i) cp.records(1, 0, i, "a row of a lower triangle");
    cp.records(c.NOCC, 0, c.NBASIS, "a first-order orbital record");
  }
  label_record(false);
}

[[noreturn]] void bad_line(const frame::LineReader& rd, const char* what) {
  frame::out(std::string(" ") + what + "\n");
  frame::out(" " + rd.LINE + "\n");
  frame::ARRESTO();
}

}  // namespace

int ZEPHALT_MAIN(int, char**) { return ZEPHALT_RUN(std::cin); }

int ZEPHALT_RUN(std::istream& in) {
  const double t0 = rt::cpu_seconds();
  frame::print_banner_title("ZEPHALT", "13 FEB 2019 - 18:16");

  frame::LineReader& rd = frame::reader_c();
  int ieof = 0;
  const int nf = rd.LEGLIN(in, ieof, 1);
  if (ieof != 0 || nf != 2) bad_line(rd, "errore lettura linea di input");
  std::string key(rd.field(1));
  const bool pack = key == "PACK";
  if (!pack && key != "UNPACK") bad_line(rd, "non so cosa fare PACK/UNPACK");
  // The name keeps its full length and its case.
  const std::string container = std::string(rd.orig_field(2)) + ".kzv";

  // UNPACK writes the chain's files; PACK reads them whole.
  const rt::DirectoryLock lock = rt::lock_working_directory("ZEPHALT");

  // The sources are opened as existing files before any destination.
  const int units[] = {3, 11, 23, 28};
  std::vector<UnitFile> files;
  UnitFile box;
  if (pack) {
    for (int u : units) files.push_back(UnitFile::open(u, rt::OpenStatus::Old));
    box = UnitFile::open(1, container, rt::OpenStatus::Replace);
    frame::out(" fort.* => " + container + "\n");
  } else {
    box = UnitFile::open(1, container, rt::OpenStatus::Old);
    for (int u : units) files.push_back(UnitFile::open(u, rt::OpenStatus::Replace));
    frame::out(" " + container + " => fort.*\n");
  }

  UnitFile& a = pack ? files[0] : box;
  const Sizes s = sizing_pass(a, pack);
  Buffers b;
  // Status codes as the allocations report them: 0 for success.
  int stat_i = 0, stat_r = 0;
  try {
    b.I.resize(std::size_t(s.NI));
  } catch (const std::exception&) {
    stat_i = 1;
  }
  try {
    if (stat_i == 0) b.R.resize(std::size_t(s.NR));
  } catch (const std::exception&) {
    stat_r = 1;
  }
  if (stat_i != 0 || stat_r != 0) {
    frame::out(rt::ld("errore allocando", stat_i, stat_r));
    frame::ARRESTO();
  }
  frame::out(s.c.symbol == 6 ? " symbol*6\n" : " symbol*4\n");
  a.rewind();

  Counts c = s.c;
  for (int part = 0; part < 4; ++part) {
    UnitFile& src = pack ? files[std::size_t(part)] : box;
    UnitFile& dst = pack ? box : files[std::size_t(part)];
    Copy cp(src, dst, b);
    switch (part) {
      case 0: copy_molecule(cp, c, pack); break;
      case 1: copy_orbitals(cp, c); break;
      default: copy_first_order(cp, c, pack); break;
    }
  }

  // The destinations change together or not at all.
  std::vector<UnitFile::Closing> all;
  for (UnitFile& f : files) all.push_back({&f});
  all.push_back({&box});
  UnitFile::close_together(all);
  b = Buffers{};
  frame::print_time_line(rt::cpu_seconds() - t0);
  frame::print_conclusion("ZEPHALT");
  return 0;
}

}  // namespace karvo::zephalt
