/*
 * Reads and writes integral files in two ways: record by record through the units, and by record
 * number straight from the files on several threads. On the sequential side the first piece gives
 * its one-electron blocks, then begin_two() sets the rotation that read_two() and write_two() both
 * follow through advance(). The parallel side works out the same rotation by arithmetic, so piece
 * order, record length and label rules must agree between the two. A malformed record stops the
 * program in the sequential reader, while open(), load() and check() answer false. Both sides add
 * to one pass counter.
 */
#include "modules/frame/intfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <new>
#include <string>

#include "runtime/parallel.h"

namespace karvo::frame {

namespace {

// 2 * 4096 * 4 + 4096 * 8 = 65536 bytes, the same length as INTEGRAL_RANGES::PAYLOAD.
constexpr std::size_t kTwoRecordBytes = 2 * INT_RECLEN * sizeof(int32_t) + INT_RECLEN * sizeof(double);

long g_two_passes = 0;

}  // namespace

int INT_UNIT(int bifiles, int k) { return bifiles == 1 ? 4 : 61 + k; }

INTEGRAL_FILE::INTEGRAL_FILE(std::vector<rt::UnitFile*> pieces, int nbasis)
    : pieces_(std::move(pieces)), nbasis_(nbasis) {}

INTEGRAL_FILE INTEGRAL_FILE::open(Frame& fr, int bifiles, int nbasis, bool input) {
  if (bifiles < 1 || bifiles > INT_MAXPIECES) {
    const std::string s = "\n INTFILE: NO. DI FILES INTEGRALI FUORI INTERVALLO:" + std::to_string(bifiles) + "\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
    ARRESTO();
  }
  std::vector<rt::UnitFile*> pieces;
  for (int k = 0; k < bifiles; ++k)
    pieces.push_back(&fr.open_unit(UnitSpec{INT_UNIT(bifiles, k), input, AtEnd::Keep, false}));
  return INTEGRAL_FILE(std::move(pieces), nbasis);
}

std::vector<std::string> INTEGRAL_FILE::names() const {
  std::vector<std::string> v;
  for (const rt::UnitFile* u : pieces_) v.push_back(u->name());
  return v;
}

// Callers go on without testing a result, so control must not come back from here: the lines after
// a failed check rely on it having held.
void INTEGRAL_FILE::bad(const rt::UnitFile& u, const char* what) const {
  const std::string s = std::string("\n INTFILE: ") + what + " (FILE " + u.name() + ")\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  ARRESTO();
}

void INTEGRAL_FILE::take_one(rt::UnitFile& u, rt::RecordReader& r, ONE_RECORD& rec) const {
  if (r.size() < 8) bad(u, "RECORD MONOELETTRONICO SENZA CONTEGGIO");
  rec.NUM = r.i4();
  rec.LAST = r.i4();
  // Must come before the conversion to size_t: a negative NUM would become a huge length, and one
  // above 4096 would run past LAB and VAL.
  if (rec.NUM < 0 || rec.NUM > INT_RECLEN) bad(u, "NO. DI INTEGRALI DEL RECORD FUORI INTERVALLO");
  const std::size_t n = std::size_t(rec.NUM);
  // Each entry takes 12 bytes, so NUM = 10 needs 120 more; a longer record is accepted. Entries of
  // rec from NUM on keep what an earlier record left there.
  if (r.remaining() < n * (sizeof(int32_t) + sizeof(double)))
    bad(u, "RECORD MONOELETTRONICO PIU' CORTO DEL SUO CONTEGGIO");
  r.i4(std::span<int32_t>(rec.LAB.data(), n));
  r.r8(std::span<double>(rec.VAL.data(), n));
}

bool INTEGRAL_FILE::try_read_one_raw(ONE_RECORD& rec) {
  rt::UnitFile& u = head();
  rt::RecordReader r;
  if (!u.try_read(r)) return false;
  take_one(u, r, rec);
  return true;
}

bool INTEGRAL_FILE::read_one(ONE_RECORD& rec) {
  rt::UnitFile& u = head();
  rt::RecordReader r = u.read();
  take_one(u, r, rec);
  const std::size_t n = std::size_t(rec.NUM);
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t lab = rec.LAB[k];
    const int a = LABEL_HI(lab), b = LABEL_LO(lab);
    // The chain 1 <= b <= a <= nbasis_ bounds both numbers. Label 655372 = 131072 * 5 + 4 * 3
    // gives a = 5, b = 3.
    if (lab < 0 || b < 1 || b > a || a > nbasis_) bad(u, "ETICHETTA MONOELETTRONICA FUORI INTERVALLO");
  }
  return rec.LAST != 0;
}

void INTEGRAL_FILE::skip_block() {
  rt::UnitFile& u = head();
  for (;;) {
    rt::RecordReader r = u.read();
    if (r.size() < 8) bad(u, "RECORD MONOELETTRONICO SENZA CONTEGGIO");
    r.i4();
    // The call above drops NUM; this one takes LAST, so the order of the two reads matters.
    if (r.i4() != 0) return;
  }
}

void INTEGRAL_FILE::begin_two() {
  // Starts at 1 because rewinding the head would bring back its one-electron blocks. With a single
  // piece nothing is rewound.
  for (std::size_t k = 1; k < pieces_.size(); ++k) pieces_[k]->rewind();
  cur_ = 0;
  ++g_two_passes;
}

long INTEGRAL_FILE::two_passes() { return g_two_passes; }

void INTEGRAL_FILE::report_passes() {
  if (std::getenv("KARVO_INTFILE_PASSES")) std::fprintf(stderr, " INTFILE PASSES %ld\n", g_two_passes);
}

rt::UnitFile& INTEGRAL_FILE::advance() {
  // Steps before use: with 3 pieces and cur_ = 0 from begin_two(), the records go to indices 1, 2,
  // 0, 1 and so on.
  if (pieces_.size() > 1) cur_ = (cur_ + 1) % pieces_.size();
  return *pieces_[cur_];
}

int INTEGRAL_FILE::read_two(TWO_RECORD& rec) {
  rt::UnitFile& u = advance();
  rt::RecordReader r = u.read();
  if (r.size() < kTwoRecordBytes) bad(u, "RECORD BIELETTRONICO INCOMPLETO");
  r.i4(std::span<int32_t>(rec.LAB));
  r.r8(std::span<double>(rec.VAL));
  const int n = nbasis_;
  int m = 0;
  for (; m < INT_RECLEN; ++m) {
    const int32_t l1 = rec.LAB[2 * std::size_t(m)], l2 = rec.LAB[2 * std::size_t(m) + 1];
    // Tested before the range check, since the end entry is no valid label pair; its L1 is not
    // looked at.
    if (l2 == 0) break;
    const int p = LABEL_HI(l1), q = LABEL_LO(l1), rr = LABEL_HI(l2), s = LABEL_LO(l2);
    // Only p is held against n: q <= p, rr <= p and s <= rr bound the others.
    if (l1 < 0 || l2 < 0 || q < 1 || q > p || p > n || s < 1 || s > rr || rr > p)
      bad(u, "ETICHETTA BIELETTRONICA FUORI INTERVALLO");
  }
  rec.COUNT = m;
  // A record with 4096 integrals has no room for the end entry, so END stays false and another
  // record must follow, if only with COUNT = 0.
  rec.END = m < INT_RECLEN;
  return m;
}

namespace {

// Loops because pread may return fewer bytes than asked; end of file counts as failure. pread
// leaves the descriptor's position alone, so threads can share one descriptor.
bool read_at(int fd, unsigned char* buf, std::size_t n, int64_t off) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, buf, n, off_t(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buf += got;
    n -= std::size_t(got);
    off += got;
  }
  return true;
}

}  // namespace

INTEGRAL_RANGES::~INTEGRAL_RANGES() { release(); }

void INTEGRAL_RANGES::release() {
  for (int f : fd_) ::close(f);
  fd_.clear();
  base_.clear();
  names_.clear();
  ident_.clear();
  if (held_) {
    // Handing the pages back takes one core some 100 ms a GB: by pieces on
    // every core first, then the rest goes at once.
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(held_) + page - 1) & ~(page - 1);
    // lo is rounded up and hi down, so only whole pages inside the allocation are given back,
    // never one shared with other data. nrec_ is still needed here and is cleared last.
    const uintptr_t hi = (reinterpret_cast<uintptr_t>(held_) + std::size_t(nrec_) * sizeof(TWO_RECORD)) & ~(page - 1);
    // Pieces of at least 4 MiB and at most 64 of them: 1 GiB would make 256 and is cut to 64.
    const int64_t pieces = hi > lo ? std::min<int64_t>(int64_t((hi - lo) / (std::size_t(4) << 20)), 64) : 0;
    if (pieces > 1)
      rt::parallel_for(pieces, [&](int64_t k) {
        // Cuts fall on page borders, and the end of one piece is the start of the next: 3328 pages
        // in 3 pieces split at 1109 and 2218.
        const uintptr_t a = lo + (hi - lo) / page * uint64_t(k) / uint64_t(pieces) * page;
        const uintptr_t b = lo + (hi - lo) / page * uint64_t(k + 1) / uint64_t(pieces) * page;
        ::madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
      });
  }
  ::operator delete(held_, std::align_val_t(64));
  held_ = nullptr;
  nrec_ = 0;
}

std::size_t ENV_MEGABYTES(const char* name, std::size_t unset) {
  const char* e = std::getenv(name);
  if (!e || !*e) return unset << 20;
  char* end = nullptr;
  const unsigned long long mb = std::strtoull(e, &end, 10);
  // Trailing text such as "512MB" gives the default. The upper bound also keeps the shift by 20
  // from overflowing, and catches the maximum value strtoull returns on overflow.
  if (*end != '\0' || mb > (1ull << 40)) return unset << 20;
  return std::size_t(mb) << 20;
}

std::size_t INTEGRAL_RANGES::memory_limit() { return ENV_MEGABYTES("KARVO_INTFILE_MEMORY", 2048); }

// Every refusal leaves records() at 0 and held() null, because release() runs before the new
// layout is examined and nrec_ is set only once the counts agree.
bool INTEGRAL_RANGES::open(const std::vector<std::string>& names, int nbasis, bool held_only) {
  const int np = int(names.size());
  std::vector<IDENT> ident;
  for (const std::string& name : names) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
      // An empty list cannot match np names, so the held records are not reused.
      ident.clear();
      break;
    }
    ident.push_back(IDENT{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                          int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec)});
  }
  // nbasis must match too, since the held labels were checked against it when loaded.
  if (held_ && nbasis == nbasis_ && names == names_ && int(ident.size()) == np && ident == ident_) {
    ++g_two_passes;
    return true;
  }
  release();
  nbasis_ = nbasis;
  if (np == 0) return false;
  std::vector<int64_t> size;
  for (const std::string& name : names) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    fd_.push_back(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    size.push_back(int64_t(st.st_size));
  }
  // Past the three one-electron blocks of the head piece.
  int64_t off = 0;
  // Walks the framed records: a 4-byte length, the payload, the length again. Three empty blocks,
  // each one record of 8 payload bytes, put the two-electron part at offset 48.
  for (int blocks = 0; blocks < 3;) {
    unsigned char head[12], tail[4];
    if (off + 12 > size[0] || !read_at(fd_[0], head, 12, off)) return false;
    const int32_t len = at_i4(head);
    if (len < 8 || off + 8 + len > size[0] || !read_at(fd_[0], tail, 4, off + 4 + len) || at_i4(tail) != len)
      return false;
    // Bytes 8 to 11 are LAST, after the length marker and NUM; nonzero closes a block.
    if (at_i4(head + 8) != 0) ++blocks;
    off += 8 + int64_t(len);
  }
  base_.assign(std::size_t(np), 0);
  base_[0] = off;
  int64_t nrec = 0;
  for (int p = 0; p < np; ++p) {
    const int64_t bytes = size[std::size_t(p)] - base_[std::size_t(p)];
    if (bytes % int64_t(FRAMED) != 0) return false;
    nrec += bytes / int64_t(FRAMED);
  }
  for (int p = 0; p < np; ++p) {
    // records k < nrec with (k + 1) % np == p
    const int64_t first = (p + np - 1) % np;
    // Rounds up the records left from the piece's first one. With np = 3 and nrec = 5, pieces 0,
    // 1, 2 start at records 2, 0, 1 and must hold 1, 2, 2.
    const int64_t want = nrec > first ? (nrec - first + np - 1) / np : 0;
    if ((size[std::size_t(p)] - base_[std::size_t(p)]) / int64_t(FRAMED) != want) return false;
  }
  if (nrec <= 0) return false;
  nrec_ = nrec;
  if (uint64_t(nrec) * sizeof(TWO_RECORD) <= memory_limit()) {
    if (!load()) {
      release();
      return false;
    }
    names_ = names;
    // These identities were taken before the files were read, so a later change of size or time
    // makes the next open() load again.
    ident_ = ident;
  } else if (held_only) {
    release();
    return false;
  }
  ++g_two_passes;
  return true;
}

// Fixed ranges of records on every core, each read by preadv straight into
// its place; a range that fails a check fails the whole load.
bool INTEGRAL_RANGES::load() {
  ++loads_;
  // No constructor runs: a record is usable only after its arrays are read and COUNT and END set
  // below. The alignment must match the one given to operator delete in release().
  held_ = static_cast<TWO_RECORD*>(::operator new(std::size_t(nrec_) * sizeof(TWO_RECORD), std::align_val_t(64)));
  const int64_t np = int64_t(fd_.size());
  const int64_t chunks = (nrec_ + BATCH - 1) / BATCH;
  std::atomic<bool> bad{false};
  rt::parallel_for(chunks, [&](int64_t c) {
    if (bad.load(std::memory_order_relaxed)) return;
    const int64_t lo = c * BATCH, hi = std::min(nrec_, lo + BATCH);
    uint32_t mark[BATCH][2];
    for (int64_t k = lo; k < hi;) {
      // A run of records of one piece that lie one after the other there.
      const std::size_t p = std::size_t((k + 1) % np);
      // Only a single piece has consecutive records next to each other. m is at most BATCH, which
      // mark and iov are sized for.
      const int64_t m = np == 1 ? hi - k : 1;
      struct iovec iov[4 * BATCH];
      for (int64_t t = 0; t < m; ++t) {
        TWO_RECORD& h = held_[k + t];
        // Four parts per record: the markers go to the stack, and labels and values directly into
        // held_.
        iov[4 * t] = {&mark[t][0], 4};
        iov[4 * t + 1] = {h.LAB.data(), sizeof h.LAB};
        iov[4 * t + 2] = {h.VAL.data(), sizeof h.VAL};
        iov[4 * t + 3] = {&mark[t][1], 4};
      }
      // With 3 pieces record 4 is in piece 2 at position 1, so 65544 bytes past its base.
      int64_t off = base_[p] + (k / np) * int64_t(FRAMED);
      std::size_t want = std::size_t(m) * FRAMED;
      struct iovec* v = iov;
      int nv = int(4 * m);
      while (want > 0) {
        const ssize_t got = ::preadv(fd_[p], v, nv, off_t(off));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          bad = true;
          return;
        }
        want -= std::size_t(got);
        off += got;
        // After a short read, drops the filled parts and trims the one in progress: 100 bytes use
        // up the 4-byte marker and move the label part on by 96.
        for (std::size_t g = std::size_t(got); g > 0;) {
          if (g >= v->iov_len) {
            g -= v->iov_len;
            ++v;
            --nv;
          } else {
            v->iov_base = static_cast<char*>(v->iov_base) + g;
            v->iov_len -= g;
            g = 0;
          }
        }
      }
      for (int64_t t = 0; t < m; ++t) {
        TWO_RECORD& h = held_[k + t];
        if (mark[t][0] != uint32_t(PAYLOAD) || mark[t][1] != uint32_t(PAYLOAD)) {
          bad = true;
          return;
        }
        const int n = nbasis_;
        int e = 0;
        for (; e < INT_RECLEN; ++e) {
          const int32_t l1 = h.LAB[2 * std::size_t(e)], l2 = h.LAB[2 * std::size_t(e) + 1];
          if (l2 == 0) break;
          const int P = LABEL_HI(l1), Q = LABEL_LO(l1), R = LABEL_HI(l2), S = LABEL_LO(l2);
          if (l1 < 0 || l2 < 0 || Q < 1 || Q > P || P > n || S < 1 || S > R || R > P) {
            bad = true;
            return;
          }
        }
        h.COUNT = e;
        h.END = e < INT_RECLEN;
        // The end entry must be in the last record and in no other, so both an early end and a
        // missing one fail.
        if (h.END != (k + t == nrec_ - 1)) {
          bad = true;
          return;
        }
      }
      k += m;
    }
  });
  return !bad;
}

// buf must hold BUFFER bytes, as a single piece is read up to 8 records at a time; with more
// pieces it is one record per call.
int64_t INTEGRAL_RANGES::fetch(int64_t k, int64_t hi, unsigned char* buf) const {
  const int64_t np = int64_t(fd_.size());
  const std::size_t p = std::size_t((k + 1) % np);
  const int64_t m = np == 1 ? std::min(BATCH, hi - k) : 1;
  if (!read_at(fd_[p], buf, std::size_t(m) * FRAMED, base_[p] + (k / np) * int64_t(FRAMED))) return 0;
  return m;
}

bool INTEGRAL_RANGES::check(const unsigned char* rec, int64_t k, RECORD& r) const {
  if (at_i4(rec) != int32_t(PAYLOAD) || at_i4(rec + 4 + PAYLOAD) != int32_t(PAYLOAD)) return false;
  // r points into the buffer and is valid only until the next fetch() overwrites it. The 4-byte
  // marker can leave the values unaligned for double, hence the memcpy in at_r8().
  r.lab = rec + 4;
  r.val = r.lab + 2 * INT_RECLEN * sizeof(int32_t);
  const int n = nbasis_;
  int e = 0;
  for (; e < INT_RECLEN; ++e) {
    const int32_t l1 = r.l1(e), l2 = r.l2(e);
    if (l2 == 0) break;
    const int P = LABEL_HI(l1), Q = LABEL_LO(l1), R = LABEL_HI(l2), S = LABEL_LO(l2);
    if (l1 < 0 || l2 < 0 || Q < 1 || Q > P || P > n || S < 1 || S > R || R > P) return false;
  }
  r.COUNT = e;
  return (e < INT_RECLEN) == (k == nrec_ - 1);
}

void INTEGRAL_FILE::write_one(const ONE_RECORD& rec) {
  rt::RecordWriter& w = w_;
  w.clear();
  // NUM must lie in 0..4096; it sets the length of both spans as it stands.
  const std::size_t n = std::size_t(rec.NUM);
  w.i4(rec.NUM).i4(rec.LAST);
  w.i4(std::span<const int32_t>(rec.LAB.data(), n));
  w.r8(std::span<const double>(rec.VAL.data(), n));
  head().write(w);
}

void INTEGRAL_FILE::write_block(const int32_t* lab, const double* val, std::size_t n, ONE_RECORD& buf) {
  std::size_t k = 0;
  // The body runs once even for n = 0, so an empty block still gets its closing record.
  do {
    const std::size_t m = std::min<std::size_t>(INT_RECLEN, n - k);
    buf.NUM = int32_t(m);
    for (std::size_t i = 0; i < m; ++i) {
      buf.LAB[i] = lab[k + i];
      buf.VAL[i] = val[k + i];
    }
    k += m;
    // 5000 entries give records of 4096 with LAST = 0 and 904 with LAST = 1; exactly 4096 give one
    // record with LAST = 1.
    buf.LAST = k == n ? 1 : 0;
    write_one(buf);
  } while (k < n);
}

// COUNT and END are not written; a reader finds the end from the zero L2 alone.
void INTEGRAL_FILE::write_two(const TWO_RECORD& rec) {
  rt::RecordWriter& w = w_;
  w.clear();
  w.i4(std::span<const int32_t>(rec.LAB));
  w.r8(std::span<const double>(rec.VAL));
  advance().write(w);
}

// l2 must not be 0, which readers take as the end of the list.
void TWO_WRITER::put(int32_t l1, int32_t l2, double value) {
  rec_.LAB[2 * std::size_t(n_)] = l1;
  rec_.LAB[2 * std::size_t(n_) + 1] = l2;
  rec_.VAL[std::size_t(n_)] = value;
  if (++n_ == INT_RECLEN) flush();
}

// Must be called once after the last put(): until then a partly filled record is not written.
// After exactly 4096 integrals put() has already flushed, and this writes a record of zeros only.
void TWO_WRITER::end() {
  for (int m = n_; m < INT_RECLEN; ++m) {
    rec_.LAB[2 * std::size_t(m)] = rec_.LAB[2 * std::size_t(m) + 1] = 0;
    rec_.VAL[std::size_t(m)] = 0.0;
  }
  flush();
}

void TWO_WRITER::flush() {
  f_.write_two(rec_);
  // rec_ keeps its old entries, which is why end() has to clear the tail.
  n_ = 0;
  ++records_;
}

}  // namespace karvo::frame
