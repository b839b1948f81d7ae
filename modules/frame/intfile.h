// The integral file of the module chain: the one reader and the one writer.
//
// The file is one unit (fort.4) or BIFILES pieces (fort.61 .. fort.60+n).
// The head of the first piece holds three one-electron blocks - overlap,
// kinetic energy, nuclear attraction - each a run of records
//
//   NUM, LAST, NUM labels, NUM values          (NUM <= 4096)
//
// ended by its first record with LAST != 0.  The two-electron records
// follow, always full length,
//
//   8192 labels (L1, L2 of each integral), 4096 values
//
// dealt out over the pieces in turn: the piece is advanced before every
// record (62, 63, .., 60+n, 61, 62, ..; fort.4 alone when n = 1).  An
// integral whose L2 is 0 ends them.
//
// Labels pack two function numbers a >= b (counted from 1, as on the file):
// 131072 a + 4 b + c, c a symmetry code (0..3) that the readers ignore.
// A one-electron label is element (b, a) of its matrix; the integral of
// labels L1 = (P, Q), L2 = (R, S) is (PQ|RS) with P >= Q, R >= S, P >= R.
//
// The one-electron blocks hold every element that is not zero by symmetry.
// The two-electron records hold a skeleton S: one quartet of each set the
// point group relates, divided by its weight.  With the images of the
// molecule file, g f = sum over a of D(a, f; g) a (a signed function or a
// combination), the whole list is
//
//   (pq|rs) = sum over g, a, b, c, d of D(a,p;g) D(b,q;g) D(c,r;g) D(d,s;g) S(ab|cd)
//
// with S taken with all its index permutations.  D is a signed permutation
// in the groups without combination images; it is not orthogonal for
// Cartesian d and f functions mixed by a rotation, so the order of its
// indices matters there.
//
// Records are read into and written from buffers the caller owns (about
// 48 KB each), so streaming a file allocates nothing per record.  Every
// count and every label read is checked against the record and NBASIS; a
// bad one prints " INTFILE: ..." with the file and ends through ARRESTO.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "runtime/unitfile.h"

namespace karvo::frame {

inline constexpr int INT_RECLEN = 4096;     // entries of a record
inline constexpr int INT_MAXFN = 8192;      // largest function number of a label
inline constexpr int INT_MAXPIECES = 39;    // BIFILES < 40

// 131072 a + 4 b + code, for a >= b.
constexpr int32_t INT_LABEL(int a, int b, int code = 0) { return 131072 * a + 4 * b + code; }
// The two function numbers of a label: the larger and the smaller.
constexpr int LABEL_HI(int32_t lab) { return int(lab >> 17); }
constexpr int LABEL_LO(int32_t lab) { return int((lab >> 2) & 32767); }

struct ONE_RECORD {
  int32_t NUM = 0;
  int32_t LAST = 0;
  std::array<int32_t, INT_RECLEN> LAB{};
  std::array<double, INT_RECLEN> VAL{};
};

struct TWO_RECORD {
  std::array<int32_t, 2 * INT_RECLEN> LAB{};  // integral m (from 0): LAB[2m] = L1, LAB[2m+1] = L2
  std::array<double, INT_RECLEN> VAL{};
  // Set by the reader: integrals before the end entry, and whether the
  // record holds it.
  int COUNT = 0;
  bool END = false;
};

// The unit of piece k (from 0) of a file of n pieces: 4, or 61 + k.
int INT_UNIT(int bifiles, int k);

class INTEGRAL_FILE {
 public:
  INTEGRAL_FILE() = default;
  // The pieces, already open, in unit order (4 alone, or 61 .. 60+n).  The
  // reader checks the labels against nbasis.
  INTEGRAL_FILE(std::vector<rt::UnitFile*> pieces, int nbasis);
  // Opens the pieces through the frame (kept at the end): as inputs that
  // must exist, or as outputs.  bifiles outside 1..39 is refused.
  static INTEGRAL_FILE open(Frame& fr, int bifiles, int nbasis, bool input);

  int bifiles() const { return int(pieces_.size()); }
  int nbasis() const { return nbasis_; }
  void set_nbasis(int n) { nbasis_ = n; }
  // The piece that holds the one-electron blocks (4 or 61).
  rt::UnitFile& head() const { return *pieces_.front(); }
  // The file names of the pieces, in unit order.
  std::vector<std::string> names() const;

  // ---- reading ----
  // The next record is the first of the overlap block.
  void rewind() { head().rewind(); }
  // Reads the next one-electron record of the head piece; its labels are
  // checked (1 <= b <= a <= NBASIS).  True when it ends its block.
  bool read_one(ONE_RECORD& rec);
  // The next one-electron record as it stands, its count checked but not
  // its labels (for holding them against those expected); false at the end
  // of the head piece.
  bool try_read_one_raw(ONE_RECORD& rec);
  // Passes over the records of one block, taking only NUM and LAST.
  void skip_block();
  // The entries of one block: f(i, j, value) with 1 <= i <= j <= NBASIS,
  // element (i, j) of the upper triangle.
  template <class F>
  void read_block(ONE_RECORD& rec, F&& f) {
    bool last;
    do {
      last = read_one(rec);
      for (int k = 0; k < rec.NUM; ++k) {
        const int32_t lab = rec.LAB[std::size_t(k)];
        f(LABEL_LO(lab), LABEL_HI(lab), rec.VAL[std::size_t(k)]);
      }
    } while (!last);
  }
  // Starts the two-electron records: with several pieces, rewinds every
  // piece but the head, which goes on after its one-electron blocks; the
  // next record read comes from the second piece.
  void begin_two();
  // Reads the next two-electron record (in the rotation) and checks the
  // labels of its integrals up to the end entry; sets COUNT and END and
  // returns COUNT.  A read past the end of a piece is an I/O error.
  int read_two(TWO_RECORD& rec);
  // Passes over the two-electron records (calls of begin_two) made by every
  // reader of the process.
  static long two_passes();
  // When KARVO_INTFILE_PASSES is set, " INTFILE PASSES n" on standard error
  // (for the tests that count them).
  static void report_passes();

  // ---- writing ----
  // The pieces are written from their start: rewind() first (the head),
  // and begin_two() before the first two-electron record.
  void write_one(const ONE_RECORD& rec);
  // A whole block from its entries: records of 4096, the last with
  // LAST = 1 (an empty block is one record NUM = 0, LAST = 1).
  void write_block(const int32_t* lab, const double* val, std::size_t n, ONE_RECORD& buf);
  // Writes rec whole on the next piece of the rotation.
  void write_two(const TWO_RECORD& rec);
  // For a writer that places the records itself: piece k (from 0), and the
  // piece of the last two-electron record, after which the rotation goes on.
  rt::UnitFile& piece(int k) const { return *pieces_[std::size_t(k)]; }
  int last_piece() const { return int(cur_); }
  void set_last_piece(int k) { cur_ = std::size_t(k); }

 private:
  rt::UnitFile& advance();
  void take_one(rt::UnitFile& u, rt::RecordReader& r, ONE_RECORD& rec) const;
  [[noreturn]] void bad(const rt::UnitFile& u, const char* what) const;

  std::vector<rt::UnitFile*> pieces_;
  int nbasis_ = 0;
  std::size_t cur_ = 0;  // piece of the last two-electron record
  rt::RecordWriter w_;   // reused: one buffer for every record written
};

// The bytes of an environment variable that holds megabytes: `unset`
// megabytes when it is unset, empty, not a whole number or above 2^40.
std::size_t ENV_MEGABYTES(const char* name, std::size_t unset);

// The two-electron records read by fixed ranges on every core, whole
// records by pread from the files of the pieces.  Record k of the rotation
// is record k / n of piece (k + 1) % n.  The layout is taken only when the
// files hold whole records of the one length, the counts of the rotation
// and nothing else behind the one-electron blocks; otherwise open() says
// no and the caller hands the file to the sequential reader, which reports
// what is wrong with it.  Each open() counts as one pass.
//
// When the records take no more than memory_limit() bytes, the first open()
// reads them all on every core into memory, checked once, and later opens
// of the same files (same names, inodes, sizes and times) use them again:
// a pass then reads memory, not the file.
class INTEGRAL_RANGES {
 public:
  static constexpr std::size_t PAYLOAD = 2 * INT_RECLEN * sizeof(int32_t) + INT_RECLEN * sizeof(double);
  static constexpr std::size_t FRAMED = PAYLOAD + 8;  // with its two markers
  static constexpr int64_t BATCH = 8;                 // records per read of one piece
  // Bytes of the read buffer of one thread.
  static constexpr std::size_t BUFFER = std::size_t(BATCH) * FRAMED;

  INTEGRAL_RANGES() = default;
  INTEGRAL_RANGES(const INTEGRAL_RANGES&) = delete;
  INTEGRAL_RANGES& operator=(const INTEGRAL_RANGES&) = delete;
  ~INTEGRAL_RANGES();

  // With held_only, a layout whose records do not fit memory_limit() is
  // refused as well (and not counted).
  bool open(const std::vector<std::string>& names, int nbasis, bool held_only = false);
  int64_t records() const { return nrec_; }
  // The records in memory (records() of them, COUNT and END set), or null.
  const TWO_RECORD* held() const { return held_; }
  // Counts the loads into memory of this reader: what a caller made of the
  // records it held is stale once this changes.
  uint64_t loads() const { return loads_; }
  // KARVO_INTFILE_MEMORY megabytes (2048 when unset, 0: never).
  static std::size_t memory_limit();

  // One record as it stands in the buffer, its labels checked.
  struct RECORD {
    const unsigned char* lab = nullptr;
    const unsigned char* val = nullptr;
    int COUNT = 0;  // integrals before the end entry
    int32_t l1(int e) const { return at_i4(lab + 8 * std::size_t(e)); }
    int32_t l2(int e) const { return at_i4(lab + 8 * std::size_t(e) + 4); }
    double v(int e) const { return at_r8(val + 8 * std::size_t(e)); }
  };

  // f(record) for the records lo .. hi - 1 in order, read through buf
  // (BUFFER bytes).  A record that fails a check, an end entry before the
  // last record or a last record without one sets bad and ends the range
  // (as does bad set by another range).
  template <class F>
  void read(int64_t lo, int64_t hi, unsigned char* buf, std::atomic<bool>& bad, F&& f) const {
    RECORD r;
    if (held_) {
      for (int64_t k = lo; k < hi; ++k) {
        const TWO_RECORD& h = held_[k];
        r.lab = reinterpret_cast<const unsigned char*>(h.LAB.data());
        r.val = reinterpret_cast<const unsigned char*>(h.VAL.data());
        r.COUNT = h.COUNT;
        f(static_cast<const RECORD&>(r));
      }
      return;
    }
    for (int64_t k = lo; k < hi;) {
      if (bad.load(std::memory_order_relaxed)) return;
      const int64_t m = fetch(k, hi, buf);
      if (m == 0) {
        bad = true;
        return;
      }
      for (int64_t t = 0; t < m; ++t) {
        if (!check(buf + std::size_t(t) * FRAMED, k + t, r)) {
          bad = true;
          return;
        }
        f(static_cast<const RECORD&>(r));
      }
      k += m;
    }
  }

  static int32_t at_i4(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static double at_r8(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

 private:
  // Reads the records from k on (as many as one read of the piece gives,
  // below hi) into buf: their number, 0 on a failed read.
  int64_t fetch(int64_t k, int64_t hi, unsigned char* buf) const;
  bool check(const unsigned char* rec, int64_t k, RECORD& r) const;
  bool load();
  void release();

  struct IDENT {
    uint64_t dev = 0, ino = 0;
    int64_t size = 0, mtime = 0;
    bool operator==(const IDENT&) const = default;
  };
  std::vector<std::string> names_;
  std::vector<IDENT> ident_;
  TWO_RECORD* held_ = nullptr;
  uint64_t loads_ = 0;
  std::vector<int> fd_;
  std::vector<int64_t> base_;
  int64_t nrec_ = 0;
  int nbasis_ = 0;
};

// Collects two-electron integrals into full records and writes them; end()
// adds the end entry (labels 0, value 0) and writes the last record.
class TWO_WRITER {
 public:
  explicit TWO_WRITER(INTEGRAL_FILE& f) : f_(f) {}
  void put(int32_t l1, int32_t l2, double value);
  void end();
  long records() const { return records_; }

 private:
  void flush();
  INTEGRAL_FILE& f_;
  TWO_RECORD rec_;
  int n_ = 0;
  long records_ = 0;
};

}  // namespace karvo::frame
