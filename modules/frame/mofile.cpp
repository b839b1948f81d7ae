/*
 * Classifies transformed integrals by type, buffers them into records and checks them when they
 * are read back. The relation table drives MO_FITS; class_table runs MO_FITS over sample indices
 * once and stores the first type and orientation found, which MO_CLASSIFY then looks up by
 * signature. MO_READER::next repeats that classification on each stored integral, so a change to
 * the rows, their order or kPerm changes which files are accepted. The selection functions handle
 * the orbital marks and turn them into signed active numbers.
 */
#include "modules/frame/mofile.h"

#include <cmath>
#include <cstring>

#include "modules/frame/frame.h"

namespace karvo::frame {

namespace {

// One relation between two of P, Q, R, S (0..3): a = b, a > b or a < b.
struct Rel {
  int a;
  char op;
  int b;
};
// kinds has one letter for each position, V for a negative index and O for a positive one; the
// relations inside one alternative must all hold.
struct TypeRow {
  const char* kinds;
  std::vector<std::vector<Rel>> alternatives;  // any one of them
};

enum { P = 0, Q = 1, R = 2, S = 3 };

const std::vector<TypeRow>& table() {
  static const std::vector<TypeRow> t = [] {
    const std::vector<Rel> all_eq{{P, '=', Q}, {Q, '=', R}, {R, '=', S}};
    const std::vector<Rel> t3{{Q, '=', R}, {R, '=', S}, {P, '>', Q}};
    const std::vector<Rel> t4{{P, '=', Q}, {Q, '=', R}, {R, '>', S}};
    const std::vector<Rel> t5{{P, '=', Q}, {R, '=', S}, {P, '>', R}};
    const std::vector<Rel> t6{{P, '=', R}, {Q, '=', S}, {P, '>', Q}};
    const std::vector<Rel> t15{{P, '=', Q}, {P, '>', R}, {R, '>', S}};
    const std::vector<Rel> t16{{P, '=', R}, {P, '>', Q}, {Q, '>', S}};
    const std::vector<Rel> t17{{R, '=', S}, {P, '>', R}, {R, '>', Q}};
    const std::vector<Rel> t18{{Q, '=', R}, {P, '>', Q}, {Q, '>', S}};
    const std::vector<Rel> t19b{{R, '=', S}, {P, '>', Q}, {Q, '>', R}};
    const std::vector<Rel> t20{{Q, '=', S}, {P, '>', R}, {R, '>', Q}};
    const std::vector<Rel> t39{{P, '>', Q}, {Q, '>', R}, {R, '>', S}};
    const std::vector<Rel> t40{{P, '>', R}, {R, '>', Q}, {Q, '>', S}};
    const std::vector<Rel> t41{{P, '>', R}, {R, '>', S}, {S, '>', Q}};
    std::vector<TypeRow> rows(MO_NTYPES + 1);
    rows[0] = {"", {}};
    rows[1] = {"OOOO", {all_eq}};
    rows[2] = {"VVVV", {all_eq}};
    rows[3] = {"OOOO", {t3}};
    rows[4] = {"OOOO", {t4}};
    rows[5] = {"OOOO", {t5}};
    rows[6] = {"OOOO", {t6}};
    rows[7] = {"VVVV", {t3}};
    rows[8] = {"VVVV", {t4}};
    rows[9] = {"VVVV", {t5}};
    rows[10] = {"VVVV", {t6}};
    rows[11] = {"VOOO", {{{Q, '=', R}, {R, '=', S}}}};
    rows[12] = {"VVVO", {{{P, '=', Q}, {Q, '=', R}}}};
    rows[13] = {"VVOO", {{{P, '=', Q}, {R, '=', S}}}};
    rows[14] = {"VOVO", {{{P, '=', R}, {Q, '=', S}}}};
    rows[15] = {"OOOO", {t15}};
    rows[16] = {"OOOO", {t16}};
    rows[17] = {"OOOO", {t17}};
    rows[18] = {"OOOO", {t18}};
    // The first pattern also satisfies row 15, which is tried earlier: (3 3|2 1) classifies as 15,
    // while (3 2|1 1) reaches 19.
    rows[19] = {"OOOO", {t15, t19b}};
    rows[20] = {"OOOO", {t20}};
    rows[21] = {"VVVV", {t15}};
    rows[22] = {"VVVV", {t16}};
    rows[23] = {"VVVV", {t17}};
    rows[24] = {"VVVV", {t18}};
    rows[25] = {"VVVV", {t15, t19b}};
    rows[26] = {"VVVV", {t20}};
    rows[27] = {"VVVO", {{{P, '=', Q}, {P, '>', R}}}};
    rows[28] = {"VVVO", {{{P, '=', R}, {P, '>', Q}}}};
    rows[29] = {"VOVV", {{{R, '=', S}, {P, '>', R}}}};
    rows[30] = {"VVVO", {{{Q, '=', R}, {P, '>', Q}}}};
    rows[31] = {"VVOO", {{{R, '=', S}, {P, '>', Q}}}};
    rows[32] = {"VOVO", {{{Q, '=', S}, {P, '>', R}}}};
    rows[33] = {"VOOO", {{{R, '=', S}, {Q, '<', R}}}};
    rows[34] = {"VOOO", {{{Q, '=', R}, {Q, '>', S}}}};
    rows[35] = {"VOOO", {{{R, '=', S}, {Q, '>', R}}}};
    rows[36] = {"VOOO", {{{Q, '=', S}, {R, '>', Q}}}};
    rows[37] = {"VVOO", {{{P, '=', Q}, {R, '>', S}}}};
    rows[38] = {"VOVO", {{{P, '=', R}, {Q, '>', S}}}};
    rows[39] = {"OOOO", {t39}};
    rows[40] = {"OOOO", {t40}};
    rows[41] = {"OOOO", {t41}};
    rows[42] = {"VVVV", {t39}};
    rows[43] = {"VVVV", {t40}};
    rows[44] = {"VVVV", {t41}};
    rows[45] = {"VOOO", {{{Q, '>', R}, {R, '>', S}}}};
    rows[46] = {"VOOO", {{{R, '>', Q}, {Q, '>', S}}}};
    rows[47] = {"VOOO", {{{R, '>', S}, {S, '>', Q}}}};
    rows[48] = {"VVVO", {{{P, '>', Q}, {Q, '>', R}}}};
    rows[49] = {"VVVO", {{{P, '>', R}, {R, '>', Q}}}};
    rows[50] = {"VOVV", {{{P, '>', R}, {R, '>', S}}}};
    rows[51] = {"VVOO", {{{P, '>', Q}, {R, '>', S}}}};
    rows[52] = {"VOVO", {{{P, '>', R}, {Q, '>', S}}}};
    // Row 52 cannot take this case by exchanging the pairs: (5 1|3 2) would become (3 2|5 1),
    // which breaks P > R.
    rows[53] = {"VOVO", {{{P, '>', R}, {Q, '<', S}}}};
    return rows;
  }();
  return t;
}

// The eight orientations of (PQ|RS): positions taken from the original.
constexpr int kPerm[8][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {0, 1, 3, 2}, {1, 0, 3, 2},
                             {2, 3, 0, 1}, {3, 2, 0, 1}, {2, 3, 1, 0}, {3, 2, 1, 0}};

// Kinds (bit k set: index k virtual) and the order of each same-kind pair
// of positions, 3^6 codes per kinds pattern.
int signature(const int x[4]) {
  int kinds = 0;
  for (int k = 0; k < 4; ++k)
    if (x[k] < 0) kinds |= 1 << k;
  static constexpr int pa[6] = {0, 0, 0, 1, 1, 2}, pb[6] = {1, 2, 3, 2, 3, 3};
  int code = 0, w = 1;
  for (int e = 0; e < 6; ++e, w *= 3) {
    const int a = x[pa[e]], b = x[pb[e]];
    // Indices of different kinds are not compared; their digit stays 0 while w still moves on to
    // the next place.
    if ((a < 0) != (b < 0)) continue;
    const int ma = a < 0 ? -a : a, mb = b < 0 ? -b : b;
    code += w * (ma < mb ? 0 : ma == mb ? 1 : 2);
  }
  // For (-5, 2, -5, 1) kinds is 1 + 4 = 5. The pair P, R is equal and adds 1 x 3, the pair Q, S is
  // descending and adds 2 x 81, so the result is 5 x 729 + 165 = 3810.
  return kinds * 729 + code;
}

struct ClassEntry {
  int8_t T = -1;  // -1 not yet seen, 0 no type fits
  int8_t perm = 0;
};

const std::vector<ClassEntry>& class_table() {
  static const std::vector<ClassEntry> t = [] {
    std::vector<ClassEntry> c(16 * 729);
    int x[4];
    for (int kinds = 0; kinds < 16; ++kinds)
      for (int v = 0; v < 256; ++v) {
        for (int k = 0; k < 4; ++k) {
          // Two bits of v give each magnitude, 1 to 4. Four values suffice to show any order of
          // four indices, ties included; v = 27 gives 4, 3, 2, 1.
          const int mag = ((v >> (2 * k)) & 3) + 1;
          x[k] = (kinds >> k) & 1 ? -mag : mag;
        }
        ClassEntry& e = c[std::size_t(signature(x))];
        if (e.T >= 0) continue;
        // The 0 both starts the search and remains as the mark of a class that no type fits. The
        // lowest type wins, then the lowest permutation.
        e.T = 0;
        for (int t = 1; t <= MO_NTYPES && e.T == 0; ++t)
          for (int p = 0; p < 8; ++p)
            if (MO_FITS(t, x[kPerm[p][0]], x[kPerm[p][1]], x[kPerm[p][2]], x[kPerm[p][3]])) {
              e.T = int8_t(t);
              e.perm = int8_t(p);
              break;
            }
      }
    return c;
  }();
  return t;
}

[[noreturn]] void bad(const rt::UnitFile& u, int64_t record, const std::string& what) {
  ARRESTO("MOFILE: " + what + " (FILE " + u.name() + (record > 0 ? ", RECORD " + std::to_string(record) : "") + ")");
}

bool read_into(rt::UnitFile& u, rt::RecordReader& r, MO_RECORD& rec, int64_t record) {
  if (r.size() < 8) bad(u, record, "RECORD TROPPO CORTO");
  rec.N = r.i4();
  rec.LAST = r.i4();
  if (rec.N < 0 || rec.N > MO_RECLEN) bad(u, record, "NUMERO DI INTEGRALI FUORI DA 0..4096");
  if (rec.LAST != 0 && rec.LAST != 1) bad(u, record, "INDICATORE DI FINE DIVERSO DA 0 E 1");
  // Each integral takes two 4-byte words and an 8-byte value: N = 3 requires 48 bytes after the
  // counters. The limit on N above must come before the reads below, since W and V have fixed
  // room.
  if (r.remaining() != std::size_t(rec.N) * 16) bad(u, record, "LUNGHEZZA DEL RECORD DIVERSA DA QUELLA DEL SUO NUMERO");
  r.i4(std::span<int32_t>(rec.W.data(), std::size_t(2 * rec.N)));
  r.r8(std::span<double>(rec.V.data(), std::size_t(rec.N)));
  return true;
}

}  // namespace

const char* MO_KINDS(int t) { return t >= 1 && t <= MO_NTYPES ? table()[std::size_t(t)].kinds : ""; }

bool MO_FITS(int t, int p, int q, int r, int s) {
  if (t < 1 || t > MO_NTYPES) return false;
  const TypeRow& row = table()[std::size_t(t)];
  const int x[4] = {p, q, r, s};
  for (int k = 0; k < 4; ++k)
    if ((x[k] < 0) != (row.kinds[k] == 'V') || x[k] == 0) return false;
  for (const std::vector<Rel>& alt : row.alternatives) {
    bool ok = true;
    for (const Rel& rel : alt) {
      const int a = std::abs(x[rel.a]), b = std::abs(x[rel.b]);
      ok = ok && (rel.op == '=' ? a == b : rel.op == '>' ? a > b : a < b);
    }
    if (ok) return true;
  }
  return false;
}

MO_CANON MO_CLASSIFY(int p, int q, int r, int s) {
  const int x[4] = {p, q, r, s};
  // The signature depends on signs and order, not on the size of the numbers, so samples from 1 to
  // 4 cover larger indices. (2, -5, 1, -5) finds type 38 with permutation {1, 0, 3, 2} and returns
  // P = 5, Q = 2, R = 5, S = 1.
  const ClassEntry e = class_table()[std::size_t(signature(x))];
  MO_CANON c;
  if (e.T <= 0) return c;
  const int* pm = kPerm[int(e.perm)];
  c.T = e.T;
  c.P = std::abs(x[pm[0]]);
  c.Q = std::abs(x[pm[1]]);
  c.R = std::abs(x[pm[2]]);
  c.S = std::abs(x[pm[3]]);
  return c;
}

void MO_WRITER::flush(bool last) {
  // Records go round the units in turn: with 3 units, record 7, counted from 0, goes to unit 1.
  // units_ must not be empty, since its size is the divisor.
  rt::UnitFile& u = *units_[std::size_t(records_ % int64_t(units_.size()))];
  w_.clear();
  w_.i4(rec_.N).i4(last ? 1 : 0);
  w_.i4(std::span<const int32_t>(rec_.W.data(), std::size_t(2 * rec_.N)));
  w_.r8(std::span<const double>(rec_.V.data(), std::size_t(rec_.N)));
  u.write(w_);
  ++records_;
  rec_.N = 0;
}

void MO_READ_RECORD(rt::UnitFile& u, MO_RECORD& rec) {
  rt::RecordReader r = u.read();
  read_into(u, r, rec, -1);
}

bool MO_TRY_READ_RECORD(rt::UnitFile& u, MO_RECORD& rec) {
  rt::RecordReader r;
  if (!u.try_read(r)) return false;
  return read_into(u, r, rec, -1);
}

bool MO_READER::next(MO_RECORD& rec) {
  if (done_) return false;
  ++nrec_;
  rt::RecordReader r = u_.read();
  read_into(u_, r, rec, nrec_);
  for (int m = 0; m < rec.N; ++m) {
    const int32_t w1 = rec.W[std::size_t(2 * m)], w2 = rec.W[std::size_t(2 * m + 1)];
    // Checked before unpacking, as division and remainder of a negative word could give negative
    // parts.
    if (w1 < 0 || w2 < 0) bad(u_, nrec_, "PAROLA DI INDICI NEGATIVA");
    const int t = MO_T(w2);
    // The type has to be in range before MO_KINDS is indexed, because other types get an empty
    // string there.
    if (t < 1 || t > MO_NTYPES) bad(u_, nrec_, "TIPO " + std::to_string(t) + " FUORI DA 1..53");
    const char* kinds = MO_KINDS(t);
    const int idx[4] = {MO_P(w1), MO_Q(w1), MO_R(w1), MO_S(w2)};
    int sgn[4];
    for (int k = 0; k < 4; ++k) {
      const int lim = kinds[k] == 'V' ? nv_ : no_;
      if (idx[k] < 1 || idx[k] > lim)
        bad(u_, nrec_, "INDICE " + std::to_string(idx[k]) + " FUORI DAI NUMERI ATTIVI (TIPO " + std::to_string(t) + ")");
      sgn[k] = kinds[k] == 'V' ? -idx[k] : idx[k];
    }
    // Classifying the signed indices again must return them unchanged. A type 37 entry (2 2|1 3)
    // comes back as (2 2|3 1), so it is refused.
    const MO_CANON c = MO_CLASSIFY(sgn[0], sgn[1], sgn[2], sgn[3]);
    if (c.T != t || c.P != idx[0] || c.Q != idx[1] || c.R != idx[2] || c.S != idx[3])
      bad(u_, nrec_, "INDICI NON NELL'ORDINE DEL TIPO " + std::to_string(t));
    if (!std::isfinite(rec.V[std::size_t(m)])) bad(u_, nrec_, "VALORE NON FINITO");
  }
  // The final record is still handed to the caller; the next call returns false without touching
  // the unit.
  if (rec.LAST == 1) done_ = true;
  return true;
}

void WRITE_SELECTION(rt::UnitFile& u, const SELECTION& s) {
  rt::RecordWriter w;
  w.i4(s.NACT).i4(s.NACTOCC).i4(std::span<const int32_t>(s.MARK));
  u.write(w);
}

SelectionState READ_SELECTION(rt::UnitFile& u, int nmo, int nocc, SELECTION& s) {
  s = SELECTION{};
  rt::RecordReader r;
  // For nmo = 5 the record must have 28 bytes. A record of another size has been consumed all the
  // same, so the unit then stands after it.
  if (nmo < 0 || !u.try_read(r) || r.size() != 4 * (std::size_t(nmo) + 2)) return SelectionState::Absent;
  SELECTION t;
  t.NACT = r.i4();
  t.NACTOCC = r.i4();
  t.MARK.resize(std::size_t(nmo));
  r.i4(std::span<int32_t>(t.MARK));
  auto fail = [&](const std::string& what) { ARRESTO("RECORD DI SELEZIONE ORBITALI NON VALIDO: " + what + " (FILE " + u.name() + ")"); };
  // The order keeps the last subtraction in range, as NACTOCC is by then known to lie between 0
  // and NACT. With nmo = 10 and nocc = 4, 9 active orbitals of which 2 are occupied mean 7 virtual
  // against a limit of 6, and the run stops.
  if (t.NACTOCC < 0 || t.NACTOCC > nocc || t.NACTOCC > t.NACT || t.NACT > nmo ||
      t.NACT - t.NACTOCC > nmo - nocc)
    fail("ORBITALI ATTIVI " + std::to_string(t.NACT) + ", OCCUPATI ATTIVI " + std::to_string(t.NACTOCC));
  int zeros = 0;
  for (int32_t m : t.MARK) {
    if (m != 0 && m != 1) fail("INDICATORE " + std::to_string(m) + " DIVERSO DA 0 E 1");
    zeros += m == 0;
  }
  if (zeros != t.NACT) fail("GLI ORBITALI NON ESCLUSI NON SONO " + std::to_string(t.NACT));
  s = std::move(t);
  return SelectionState::Present;
}

// Marks 0, 1, 0, 0 with the first two orbitals occupied give 1, 0, -1, -2, that is one occupied
// and two virtual. An orbital past the end of occupied counts as virtual, and number is filled
// even when the result is false.
bool ACTIVE_NUMBERS(const SELECTION& s, const std::vector<bool>& occupied, std::vector<int>& number) {
  number.assign(s.MARK.size(), 0);
  int no = 0, nv = 0;
  for (std::size_t k = 0; k < s.MARK.size(); ++k) {
    if (s.MARK[k] != 0) continue;
    if (k < occupied.size() && occupied[k]) number[k] = ++no;
    else number[k] = -(++nv);
  }
  return no == s.NACTOCC && no + nv == s.NACT;
}

}  // namespace karvo::frame
