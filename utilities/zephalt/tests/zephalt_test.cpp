// The container and what comes back from it: the water and ammonia chains
// packed and restored record by record, the restored files read by the
// molecule-file and analysis readers as the originals are, and the mistakes
// that must leave every file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "modules/frame/molsym.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;
using Records = std::vector<std::string>;

// Reads the bytes unchanged. Nothing checks the open, so a file that is not there gives an empty
// string, not a failure.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The records of a unit file by its framing alone.
Records records(const fs::path& p) {
  // Each record is a 4-byte length, that many bytes, and the length again. The closing length is
  // stepped over without being compared, so a 28-byte record moves i on by 36.
  const std::string b = read_file(p);
  Records out;
  std::size_t i = 0;
  while (i + 4 <= b.size()) {
    int32_t n;
    std::memcpy(&n, b.data() + i, 4);
    out.push_back(b.substr(i + 4, std::size_t(n)));
    i += 8 + std::size_t(n);
  }
  return out;
}

// The inverse of records(): the length goes before and after the bytes in the machine's own byte
// order. The file is replaced whole, so callers read it first, edit the list and write it back.
void write_records(const fs::path& p, const Records& rs) {
  std::string b;
  for (const std::string& r : rs) {
    const int32_t n = int32_t(r.size());
    b.append(reinterpret_cast<const char*>(&n), 4).append(r).append(reinterpret_cast<const char*>(&n), 4);
  }
  std::ofstream(p, std::ios::binary) << b;
}

// k counts 4-byte integers from the start of r, not bytes. The copy by memcpy avoids an unaligned
// read; the range is not checked, so the caller must know that the record is long enough.
int32_t int_at(const std::string& r, std::size_t k) {
  int32_t v;
  std::memcpy(&v, r.data() + 4 * k, 4);
  return v;
}
// Unlike int_at, this takes a byte offset. In the header of fort.3, after four characters, H is at
// 4, NATOM at 8 and NBASIS at 12.
void put_int(std::string& r, std::size_t off, int32_t v) { std::memcpy(r.data() + off, &v, 4); }

std::string example(const std::string& name, const std::string& deck) {
  return read_file(fs::path(KARVO_EXAMPLES) / name / deck);
}

// A chain directory: the example's four programs run once.
void run_chain(const ScratchDir& d, const std::string& name) {
  // All four run in the one directory, in this order. The ASSERT leaves only this function when a
  // program fails; the caller goes on.
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = std::string(p) + ".in";
    // The decks have lower-case names, so TESKARO reads teskaro.in. The cast is needed because
    // tolower is undefined for a negative char.
    for (char& c : deck) c = char(std::tolower(static_cast<unsigned char>(c)));
    const ProgramRun r = d.run_program(p, example(name, deck));
    ASSERT_EQ(r.status, 0) << p << "\n" << r.out;
  }
}

// Where the layout of fort.3 puts things: the index of the orbital-count
// record, and the primitive records' range.
struct Layout3 {
  // The primitive range is half open: prim_end is the index of the first basis-function record.
  std::size_t prim_begin = 0, prim_end = 0, counts = 0;
  int natom = 0, nbasis = 0, nprim = 0, nocc = 0, nmotot = 0;
};
Layout3 layout3(const Records& r) {
  // Walks the records in the order in which copy_molecule copies them, so a change of layout there
  // must be followed here. Dropping the four leading characters makes H integer 0, NATOM 1, NBASIS
  // 2 and NPRIM 3.
  Layout3 l;
  l.natom = int_at(r[0].substr(4), 1);
  l.nbasis = int_at(r[0].substr(4), 2);
  l.nprim = int_at(r[0].substr(4), 3);
  l.prim_begin = 1 + std::size_t(l.natom);
  l.prim_end = l.prim_begin + std::size_t(l.nprim);
  // Past the NBASIS basis-function records come six symmetry records (the first one, the
  // operations, three matrices, the inverses) and NBASIS function images. k then stands on the
  // record of K1 to K4.
  std::size_t k = l.prim_end + std::size_t(l.nbasis) + 6 + std::size_t(l.nbasis);
  const int k1 = int_at(r[k], 0), k3 = int_at(r[k], 2), k4 = int_at(r[k], 3);
  ++k;
  // Two records of K1 integers, two of K2, then one for each of K3 and K4. With K1 zero none of
  // them is in the file, whatever the other counts say.
  if (k1 != 0) k += 4 + std::size_t(k3) + std::size_t(k4);
  const int k5 = int_at(r[k], 0);
  // Skips the representation record itself, the dimension record, K5 product records, NBASIS
  // records of reals and the record of L integers.
  k += 2 + std::size_t(k5) + std::size_t(l.nbasis) + 1;
  l.counts = k;
  l.nmotot = int_at(r[k], 0);
  l.nocc = int_at(r[k], 1);
  return l;
}

// The restored files hold what the container carries of the originals, item
// for item: the short header, five reals of each primitive, the labels alone
// of the first-order headers, no density rows, nothing after the records
// listed.
void expect_restored(const fs::path& orig, const fs::path& back, std::size_t label) {
  const Records a3 = records(orig / "fort.3"), b3 = records(back / "fort.3");
  const Layout3 l = layout3(a3);
  // counts is an index and the orbital-count record is the last one kept, hence the one more.
  ASSERT_EQ(b3.size(), l.counts + 1);
  // The short header is 4 characters, four integers and one real: 4 + 16 + 8 = 28 bytes.
  EXPECT_EQ(b3[0], a3[0].substr(0, 28));
  for (std::size_t k = 1; k <= l.counts; ++k) {
    // Five reals take 40 bytes; whatever an original primitive record has beyond them is not
    // expected back.
    if (k >= l.prim_begin && k < l.prim_end)
      EXPECT_EQ(b3[k], a3[k].substr(0, 40)) << "fort.3 primitive record " << k;
    else
      EXPECT_EQ(b3[k], a3[k]) << "fort.3 record " << k;
  }
  const Records a11 = records(orig / "fort.11"), b11 = records(back / "fort.11");
  // One record for each orbital and no more: the density rows that follow them in the original
  // must not return.
  ASSERT_EQ(b11.size(), std::size_t(l.nmotot));
  for (std::size_t k = 0; k < b11.size(); ++k) EXPECT_EQ(b11[k], a11[k]) << "fort.11 record " << k;
  for (const char* f : {"fort.23", "fort.28"}) {
    const Records a = records(orig / f), b = records(back / f);
    // A block is a label record, two lower triangles of NBASIS rows each and NOCC orbital records.
    // Three blocks and a closing label make the file: with NBASIS 7 and NOCC 5 a block is 20
    // records and the file 61.
    const std::size_t block = 1 + 2 * std::size_t(l.nbasis) + std::size_t(l.nocc);
    ASSERT_EQ(b.size(), 3 * block + 1) << f;
    for (std::size_t k = 0; k < b.size(); ++k) {
      // The closing label has index 3 * block, so the remainder test catches it along with the
      // three block headers.
      if (k % block == 0)
        EXPECT_EQ(b[k], a[k].substr(0, label)) << f << " label record " << k;
      else
        EXPECT_EQ(b[k], a[k]) << f << " record " << k;
    }
  }
}

void expect_same_symmetry(const fs::path& a, const fs::path& b) {
  karvo::frame::MOLSYM s[2];
  const fs::path dirs[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    // Goes through the library's own reader, so that a restored fort.3 is shown to be readable and
    // not only equal in bytes. SEEK_MOLSYM comes first because it fills the header whose NOPS and
    // NBASIS the read needs.
    karvo::rt::UnitFile u = karvo::rt::UnitFile::open(3, (dirs[k] / "fort.3").string(), karvo::rt::OpenStatus::Old);
    karvo::frame::MOLHEAD h;
    karvo::frame::SEEK_MOLSYM(u, h);
    karvo::frame::READ_MOLSYM(u, h.NOPS, h.NBASIS, s[k]);
  }
  EXPECT_EQ(s[0].INVOP, s[1].INVOP);
  EXPECT_EQ(s[0].OPMAT_, s[1].OPMAT_);
  EXPECT_EQ(s[0].BFMAP_, s[1].BFMAP_);
  EXPECT_EQ(s[0].NCOMB, s[1].NCOMB);
  EXPECT_EQ(s[0].LISTS, s[1].LISTS);
  EXPECT_EQ(s[0].COEFS, s[1].COEFS);
  EXPECT_EQ(s[0].IRLAB, s[1].IRLAB);
  EXPECT_EQ(s[0].IRPROD_, s[1].IRPROD_);
  EXPECT_EQ(s[0].SAO_, s[1].SAO_);
  EXPECT_EQ(s[0].BLOCKSIZE, s[1].BLOCKSIZE);
}

// Density and current density tensor (common origin) at points, from the
// files of a directory loaded by the MO route.
std::vector<double> fields_at(const fs::path& dir, const std::vector<std::array<double, 3>>& pts) {
  namespace data = karvo::data;
  // The loader is given no path, so the working directory is changed for the load and put back
  // before returning. The data it fills are global; they are reset before and after, so that the
  // second directory is not judged on what the first one left.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  // Ten values for each point: the density, then the nine sums of the two tensor parts. A Stop
  // during the load leaves this empty. It is recorded as a non-fatal failure so that the clean-up
  // below still runs.
  std::vector<double> v;
  try {
    data::carica();
    for (const auto& p : pts) {
      double rho[1];
      v.push_back(data::RODRMO(p[0], p[1], p[2], rho, 0));
      double ta[36], tb[36], co[3] = {0, 0, 0};
      karvo::current::CDTDR(p[0], p[1], p[2], ta, tb, karvo::current::METH_CO, co, false);
      for (int k = 0; k < 9; ++k) v.push_back(ta[k] + tb[k]);
    }
  } catch (const karvo::rt::Stop&) {
    ADD_FAILURE() << "carica stopped in " << dir;
  }
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  fs::current_path(here);
  return v;
}

void expect_same_fields(const fs::path& a, const fs::path& b) {
  // The fixed seed gives the same points on each run, and both directories are evaluated at the
  // same list.
  std::mt19937 gen(53);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<std::array<double, 3>> pts(20);
  for (auto& p : pts) p = {u(gen), u(gen), u(gen)};
  const std::vector<double> va = fields_at(a, pts), vb = fields_at(b, pts);
  ASSERT_EQ(va.size(), vb.size());
  // If both loads stopped, the two empty lists would have equal sizes and the comparison would
  // pass without testing anything.
  ASSERT_FALSE(va.empty());
  // The tolerance is relative to the largest value of the whole list, not to each value, since
  // components close to zero carry rounding error from larger terms. With a largest value of 50
  // the allowed difference is 5e-13.
  double big = 0;
  for (double x : va) big = std::max(big, std::fabs(x));
  for (std::size_t k = 0; k < va.size(); ++k) EXPECT_LE(std::fabs(va[k] - vb[k]), 1e-14 * big) << k;
}

// The two chains are run once for the suite and shared by the tests. A test must copy what it
// needs into a ScratchDir of its own and never edit the shared directories, or the tests after it
// would start from changed files.
class Zephalt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    water_ = new ScratchDir("zephalt-water");
    run_chain(*water_, "water");
    ammonia_ = new ScratchDir("zephalt-ammonia");
    run_chain(*ammonia_, "ammonia");
  }
  static void TearDownTestSuite() {
    delete water_;
    delete ammonia_;
  }
  static void copy_four(const ScratchDir& from, const ScratchDir& to) {
    for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"})
      fs::copy_file(from.path() / f, to.path() / f, fs::copy_options::overwrite_existing);
  }
  // PACK in a copy of `from`, UNPACK in an empty directory; the listings.
  static void round_trip(const ScratchDir& src, const ScratchDir& back, ProgramRun& pack, ProgramRun& unpack) {
    pack = src.run_program("ZEPHALT", "pack MyMol\n");
    // Only the container is carried over, so the fort files found in `back` afterwards can have
    // come from nowhere else. The lower-case key above and the upper-case one below also show that
    // the case of the key does not matter.
    fs::copy_file(src.path() / "MyMol.kzv", back.path() / "MyMol.kzv");
    unpack = back.run_program("ZEPHALT", "UNPACK MyMol\n");
  }
  static ScratchDir* water_;
  static ScratchDir* ammonia_;
};
ScratchDir* Zephalt::water_ = nullptr;
ScratchDir* Zephalt::ammonia_ = nullptr;

TEST_F(Zephalt, RoundTripRestoresWhatTheContainerCarries) {
  for (ScratchDir* chain : {water_, ammonia_}) {
    SCOPED_TRACE(chain->path().string());
    ScratchDir src, back;
    copy_four(*chain, src);
    ProgramRun p, u;
    round_trip(src, back, p, u);
    ASSERT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("\n KARVO -ZEPHALT- VERSIONE 13 FEB 2019 - 18:16\n fort.* => MyMol.kzv\n symbol*6\n"),
              std::string::npos)
        << p.out;
    EXPECT_NE(p.out.find(" CONCLUSIONE NORMALE DI ZEPHALT"), std::string::npos);
    ASSERT_EQ(u.status, 0) << u.out;
    EXPECT_NE(u.out.find(" MyMol.kzv => fort.*\n symbol*6\n"), std::string::npos) << u.out;
    // A 6-character symbol goes with 10-character labels.
    expect_restored(src.path(), back.path(), 10);
    expect_same_symmetry(src.path(), back.path());
    expect_same_fields(src.path(), back.path());
    // Packing the restored set gives the same container.
    ScratchDir again;
    // The restored fort.3 has the short header and five-real primitives, so this run also takes
    // PACK through the shorter forms of its input.
    copy_four(back, again);
    ASSERT_EQ(again.run_program("ZEPHALT", "PACK MyMol\n").status, 0);
    EXPECT_EQ(read_file(again.path() / "MyMol.kzv"), read_file(src.path() / "MyMol.kzv"));
  }
}

TEST_F(Zephalt, AmmoniaKeepsItsCombinationRecords) {
  const Records r = records(ammonia_->path() / "fort.3");
  const Layout3 l = layout3(r);
  // The record of K1 to K4, reached as in layout3. If K1 were zero here, the round trip on ammonia
  // would no longer exercise the combination records.
  const std::size_t k = l.prim_end + 2 * std::size_t(l.nbasis) + 6;
  ASSERT_NE(int_at(r[k], 0), 0) << "the C3v deck should have combination images";
}

// Four-character symbols come with eight-character labels in the
// first-order files.
TEST_F(Zephalt, FourCharacterSymbols) {
  ScratchDir src, back;
  copy_four(*water_, src);
  Records r3 = records(src.path() / "fort.3");
  const Layout3 l = layout3(r3);
  // Cuts characters 5 and 6 of the symbol, taking a centre record from 38 bytes to 36. ZEPHALT
  // decides the width from the length of the first centre record alone, so all the centres must be
  // cut alike.
  for (int a = 1; a <= l.natom; ++a) r3[std::size_t(a)] = r3[std::size_t(a)].substr(0, 4) + r3[std::size_t(a)].substr(6);
  write_records(src.path() / "fort.3", r3);
  for (const char* f : {"fort.23", "fort.28"}) {
    Records r = records(src.path() / f);
    const std::size_t block = 1 + 2 * std::size_t(l.nbasis) + std::size_t(l.nocc);
    // Steps from label to label, the closing one included, and takes two characters out of each.
    // Anything after the label in a block header is kept.
    for (std::size_t k = 0; k < r.size(); k += block) r[k] = r[k].substr(0, 8) + r[k].substr(10);
    write_records(src.path() / f, r);
  }
  ProgramRun p, u;
  round_trip(src, back, p, u);
  ASSERT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("\n symbol*4\n"), std::string::npos) << p.out;
  ASSERT_EQ(u.status, 0) << u.out;
  expect_restored(src.path(), back.path(), 8);
  expect_same_fields(src.path(), back.path());
}

TEST_F(Zephalt, BadInputLinesTouchNoFile) {
  struct Case {
    const char* input;
    const char* message;
  };
  // One field, three fields, no line at all, and two fields with an unknown key. The message is
  // followed by the line as read, in upper case.
  const Case cases[] = {
      {"PACK\n", " errore lettura linea di input\n PACK "},
      {"PACK a b\n", " errore lettura linea di input\n PACK A B "},
      {"", " errore lettura linea di input\n"},
      {"pick MyMol\n", " non so cosa fare PACK/UNPACK\n PICK MYMOL "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDir d;
    // With all four sources in place, only the input line can be what stops the run.
    copy_four(*water_, d);
    const auto before = d.files();
    const ProgramRun r = d.run_program("ZEPHALT", c.input);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n"), std::string::npos);
    EXPECT_EQ(d.files(), before);
  }
}

// Each mistake stops with the file named, exit 1, and leaves the directory as
// it was: the destinations are only replaced at the normal end.
TEST_F(Zephalt, FailedRunsLeaveEveryFileAsItWas) {
  using Edit = std::function<void(const fs::path&)>;
  // Turns a change of fort.3's records into an edit of a directory. The layout is taken before the
  // change, and f is captured by value because the returned lambda outlives this call.
  auto edit3 = [](std::function<void(Records&, const Layout3&)> f) {
    return [f](const fs::path& d) {
      Records r = records(d / "fort.3");
      f(r, layout3(r));
      write_records(d / "fort.3", r);
    };
  };
  struct Case {
    const char* what;
    const char* input;
    Edit make;
    const char* cause;
  };
  const Case cases[] = {
      {"container cut short", "UNPACK MyMol\n",
       [](const fs::path& d) { fs::resize_file(d / "MyMol.kzv", fs::file_size(d / "MyMol.kzv") / 2); },
       "file MyMol.kzv"},
      {"PACK without fort.28", "PACK MyMol\n", [](const fs::path& d) { fs::remove(d / "fort.28"); },
       "file fort.28: file does not exist"},
      {"UNPACK without the container", "UNPACK Other\n", nullptr, "file Other.kzv: file does not exist"},
      {"unrestricted fort.23", "PACK MyMol\n",
       [](const fs::path& d) {
         // NBASIS more density rows in each block, as unrestricted data have.
         Records r = records(d / "fort.23");
         const Layout3 l = layout3(records(d / "fort.3"));
         // Each block grows by nb records: with NBASIS 7 and NOCC 5, from 20 to 27. The second
         // triangle is repeated before the orbitals, so ZEPHALT meets a one-real row where an
         // orbital record of NBASIS reals should be.
         const std::size_t nb = std::size_t(l.nbasis), block = 1 + 2 * nb + std::size_t(l.nocc);
         Records u;
         for (std::size_t b = 0; b < 3; ++b) {
           for (std::size_t k = 0; k < 1 + 2 * nb; ++k) u.push_back(r[b * block + k]);
           for (std::size_t k = 0; k < nb; ++k) u.push_back(r[b * block + 1 + nb + k]);
           for (std::size_t k = 1 + 2 * nb; k < block; ++k) u.push_back(r[b * block + k]);
         }
         u.push_back(r.back());
         write_records(d / "fort.23", u);
       },
       "file fort.23"},
      {"NBASIS 0", "PACK MyMol\n", edit3([](Records& r, const Layout3&) { put_int(r[0], 12, 0); }),
       "fort.3: NBASIS = 0"},
      {"H past its record", "PACK MyMol\n", edit3([](Records& r, const Layout3&) { put_int(r[0], 4, 2147483647); }),
       "file fort.3"},
      {"unrestricted header", "PACK MyMol\n",
       edit3([](Records& r, const Layout3&) {
         // Two 4-byte logicals, restricted false and unrestricted true, extend the header from 28
         // bytes to the long form's 36. The explicit length is needed because the text starts with
         // zero bytes.
         r[0] += std::string("\0\0\0\0\xff\xff\xff\xff", 8);
       }),
       "fort.3: the header does not mark restricted closed-shell data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d;
    copy_four(*water_, d);
    // Both kinds of destination already there: a container and the four files.
    ASSERT_EQ(d.run_program("ZEPHALT", "PACK MyMol\n").status, 0);
    // A case with no edit relies on its input line alone, here the name of a container that does
    // not exist.
    if (c.make) c.make(d.path());
    // Taken after the edit, so the damage belongs to the state that the failed run must preserve.
    const auto before = d.files();
    const ProgramRun r = d.run_program("ZEPHALT", c.input);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.cause), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CONCLUSIONE NORMALE"), std::string::npos) << r.out;
    EXPECT_EQ(d.files(), before);
    // rfind from position 0 tests for a prefix: no file whose name begins with .karvo. may be left
    // behind.
    for (const auto& e : fs::directory_iterator(d.path()))
      EXPECT_NE(e.path().filename().string().rfind(".karvo.", 0), 0u) << e.path();
  }
}

// skarvelin's files of an unrestricted wavefunction carry the long header.
TEST_F(Zephalt, UnrestrictedSetOfTheConverterIsRefused) {
  ScratchDir d;
  fs::copy_file(fs::path(KARVO_SKARVELIN_DATA) / "unrestricted.wfx", d.path() / "unrestricted.wfx");
  ASSERT_EQ(d.run_program("skarvelin", "", "unrestricted").status, 0);
  // PACK opens all four sources before it reads the header. Without these two files it would stop
  // on one that does not exist, and the header test would not be reached.
  for (const char* f : {"fort.23", "fort.28"})
    if (!d.exists(f)) fs::copy_file(water_->path() / f, d.path() / f);
  const auto before = d.files();
  const ProgramRun r = d.run_program("ZEPHALT", "PACK U\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("fort.3: the header does not mark restricted closed-shell data"), std::string::npos) << r.out;
  EXPECT_EQ(d.files(), before);
}

// The name keeps its full length and its case.
TEST_F(Zephalt, LongNamesKeepTheirExtension) {
  ScratchDir d;
  copy_four(*water_, d);
  const std::string name(60, 'N');
  ASSERT_EQ(d.run_program("ZEPHALT", "pack " + name + "\n").status, 0);
  EXPECT_TRUE(d.exists(name + ".kzv"));
  // 46 characters and the extension make 50, so this is the file that a name cut to 50 characters
  // would have given; the full name has 64.
  EXPECT_FALSE(d.exists(std::string(46, 'N') + ".kzv"));
}

}  // namespace
