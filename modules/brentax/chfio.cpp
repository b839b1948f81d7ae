/*
 * Loads the molecule's counts, symmetry tables and orbitals, writes the propagator matrices that
 * COEFF1 can use, and provides helpers for packed symmetric matrices. LEGMOL and LEGSIME each
 * position the molecule unit themselves, while LEGMOS reads on from where it stands, at the
 * orbital count record that follows the symmetry data; it therefore belongs after LEGSIME, not
 * directly after LEGMOL, which consumes that record. The counts from LEGMOL are checked again in
 * LEGMOS. Inconsistent input ends the run with a message naming the file.
 */
#include "modules/brentax/chfio.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::brentax {

namespace {

using frame::out;

[[noreturn]] void bad(const char* who, const std::string& what, const rt::UnitFile& u) {
  out("\n " + std::string(who) + ": " + what + " (FILE " + u.name() + ")\n");
  frame::ARRESTO();
}

}  // namespace

void LEGMOL(rt::UnitFile& u3, MOLCOUNTS& m) {
  // The reset matters because KI and KR are accumulated below; a second call would otherwise add
  // to the old sums.
  m = MOLCOUNTS{};
  frame::MOLHEAD h;
  frame::SEEK_MOLSYM(u3, h);
  frame::MOLSYM s;
  frame::READ_MOLSYM(u3, h.NOPS, h.NBASIS, s);
  m.GRP = h.GROUP_NAME;
  m.NSYMOP = h.NOPS;
  m.NBASIS = h.NBASIS;
  m.K1 = s.NCOMB;
  m.K2 = s.NCOMB_GEN;
  m.K3 = s.NLISTS;
  m.K4 = s.NCOEF;
  for (const auto& l : s.LISTS) m.KI += int64_t(l.size());
  for (const auto& c : s.COEFS) m.KR += int64_t(c.size());
  m.NBLK = s.NRI;
  m.BLKLAB = s.IRLAB;
  m.BLKCMP = s.IRDIM;

  rt::RecordReader r;
  if (!u3.try_read(r)) bad("LEGMOL", "MANCA IL RECORD DEI CONTEGGI DEGLI ORBITALI", u3);
  if (r.remaining() < 8) bad("LEGMOL", "RECORD DEI CONTEGGI DEGLI ORBITALI TROPPO CORTO", u3);
  m.NMOTOT = r.i4();
  m.NOCC = r.i4();
  if (m.NOCC > MAXOCC)
    bad("LEGMOL", "NO. ORBITALI OCCUPATI " + std::to_string(m.NOCC) + " > MAX. CONSENTITO " +
                      std::to_string(MAXOCC),
        u3);
  if (m.NOCC < 0 || m.NMOTOT < m.NOCC || m.NMOTOT > m.NBASIS)
    bad("LEGMOL", "CONTEGGI DEGLI ORBITALI NON VALIDI: NMOTOT=" + std::to_string(m.NMOTOT) +
                      " NOCC=" + std::to_string(m.NOCC) + " NBASIS=" + std::to_string(m.NBASIS),
        u3);
}

void LEGSIME(rt::UnitFile& u3, frame::MOLSYM& s, SYMTABLES& t) {
  frame::MOLHEAD h;
  frame::SEEK_MOLSYM(u3, h);
  frame::READ_MOLSYM(u3, h.NOPS, h.NBASIS, s);
  const int n = h.NBASIS, no = h.NOPS;
  t = SYMTABLES{};
  t.NSYMOP = no;
  t.NBASIS = n;
  t.K1 = s.NCOMB;
  t.K2 = s.NCOMB_GEN;
  t.K3 = s.NLISTS;
  t.K4 = s.NCOEF;
  t.OPLIST = s.INVOP;
  t.IMG.resize(std::size_t(n) * std::size_t(no));
  for (int g = 1; g <= no; ++g)
    for (int f = 1; f <= n; ++f) {
      // A nonzero BFMAP entry is the image itself. Zero means that the image is a combination of
      // functions, stored as COMB_BASE plus its number, so readers tell the two apart by value.
      // GEN_OFFSET counts such functions under operation 1.
      const int32_t v = s.BFMAP(f, g);
      if (v == 0 && g == 1) ++t.GEN_OFFSET;
      t.IMG[std::size_t(f - 1) + std::size_t(n) * std::size_t(g - 1)] = v != 0 ? v : COMB_BASE + s.COMBNO(f, g);
    }
  // Without combinations the pair, list and coefficient tables stay empty.
  if (t.K1 == 0) return;
  t.PAIRO = s.PAIRS_;
  t.PAIRD = s.PAIRS_GEN_;
  for (const auto& l : s.LISTS) {
    // The offset is taken before the list is appended, so lists of 3 and 2 entries get offsets 0
    // and 3.
    t.FOFF.push_back(int32_t(t.SYMI.size()));
    t.SYMI.insert(t.SYMI.end(), l.begin(), l.end());
  }
  for (const auto& c : s.COEFS) {
    t.COFF.push_back(int32_t(t.SYMR.size()));
    t.CCNT.push_back(int32_t(c.size()));
    t.SYMR.insert(t.SYMR.end(), c.begin(), c.end());
  }
}

void LEGMOS(rt::UnitFile& u3, rt::UnitFile& u11, rt::UnitFile& prop, const MOLCOUNTS& m,
            std::span<double> C0, std::span<double> EPS, std::span<double> V,
            std::vector<int32_t>& W, int PROPAGATORE, OCCTABLES& occ) {
  const int n = m.NBASIS, nmo = m.NMOTOT, nocc = m.NOCC;
  rt::RecordReader r;
  if (!u3.try_read(r)) bad("LEGMOS", "MANCA IL RECORD DEI CONTEGGI DEGLI ORBITALI", u3);
  if (r.remaining() < 12) bad("LEGMOS", "RECORD DEI CONTEGGI DEGLI ORBITALI TROPPO CORTO", u3);
  const int32_t nmo_file = r.i4(), nocc_file = r.i4(), nsub = r.i4();
  int64_t nsub_blocks = 0;
  for (int32_t c : m.BLKCMP) nsub_blocks += c;
  // A negative nsub is replaced by 0 in the size test, since converted to an unsigned size it
  // would become huge.
  if (nmo_file != nmo || nocc_file != nocc || nsub != nsub_blocks || r.remaining() < 4 * std::size_t(nsub > 0 ? nsub : 0))
    bad("LEGMOS", "RECORD DEI CONTEGGI DEGLI ORBITALI INCOERENTE", u3);
  W.assign(std::size_t(nsub), 0);
  r.i4(W);
  int64_t total = 0;
  for (int32_t c : W) {
    if (c < 0) bad("LEGMOS", "NO. DI ORBITALI DI UN SOTTOBLOCCO NEGATIVO", u3);
    total += c;
  }
  if (total != nmo) bad("LEGMOS", "LA SOMMA DEGLI ORBITALI DEI SOTTOBLOCCHI DIFFERISCE DA NMOTOT", u3);

  u11.rewind();
  // Occupied orbitals fill rows from 0 and virtual ones from NOCC, whatever their order in the
  // file, so later loops can split the two ranges at NOCC. The record number in the message below
  // is the orbitals already stored plus one: o = 3, v = 7, NOCC = 5 gives 6.
  int o = 0, v = nocc, w = 0;
  for (int b = 1; b <= m.NBLK; ++b)
    for (int rr = 1; rr <= m.BLKCMP[std::size_t(b - 1)]; ++rr) {
      const int cnt = W[std::size_t(w++)];
      for (int u = 1; u <= cnt; ++u) {
        rt::RecordReader mo = u11.read();
        // An orbital of this fort.3's basis: energy, label, NBASIS coefficients.
        const std::size_t bytes = 16 + 8 * std::size_t(n);
        if (mo.size() != bytes)
          bad("LEGMOS",
              "IL RECORD" + rt::fmt_i(o + v - nocc + 1, 6) + " DI " + u11.name() + " HA" +
                  rt::fmt_i(int64_t(mo.size()), 10) + " BYTE, UN ORBITALE DELLE" + rt::fmt_i(n, 6) + " FUNZIONI DI " +
                  u3.name() + " NE HA" + rt::fmt_i(int64_t(bytes), 10),
              u11);
        const double e = mo.r8();
        const std::string lab = mo.chars(8);
        int row;
        if (lab == "OCCUPATO") {
          if (o >= nocc) bad("LEGMOS", "PIU' ORBITALI OCCUPATI DI NOCC", u11);
          row = o++;
          occ.OCCNUM[std::size_t(row)] = u;
          occ.OCCSPE[std::size_t(row)] = b;
          occ.OCCROW[std::size_t(row)] = rr;
        } else {
          if (v >= nmo) bad("LEGMOS", "PIU' ORBITALI VIRTUALI DI NMOTOT-NOCC", u11);
          row = v++;
        }
        EPS[std::size_t(row)] = e;
        for (int mu = 0; mu < n; ++mu) C0[std::size_t(mu) * nmo + std::size_t(row)] = mo.r8();
      }
    }
  // The sub-block counts add up to NMOTOT, so once the occupied number is right the virtual rows
  // are full as well.
  if (o != nocc) bad("LEGMOS", "MENO ORBITALI OCCUPATI DI NOCC", u11);

  prop.rewind();
  if (PROPAGATORE != 0) return;
  // The rows of one occupied orbital on every core, then written in order.
  rt::RecordWriter rec;
  // One packed matrix, reused for each occupied orbital. Each mu fills only its own row, so the
  // threads never write the same element, and the file is written after they finish, N records per
  // orbital in ascending order as COEFF1 reads them.
  std::vector<double> rows(std::size_t(n) * std::size_t(n + 1) / 2);
  for (int i = 0; i < nocc; ++i) {
    rt::parallel_for(n, [&](int64_t mu) {
      double* row = rows.data() + std::size_t(mu) * std::size_t(mu + 1) / 2;
      for (int nu = 0; nu <= mu; ++nu) {
        double s = 0.0;
        for (int a = nocc; a < nmo; ++a)
          s += C0[std::size_t(mu) * nmo + a] * C0[std::size_t(nu) * nmo + a] / (EPS[std::size_t(i)] - EPS[std::size_t(a)]);
        row[nu] = s;
      }
    });
    for (int mu = 0; mu < n; ++mu) {
      rec.clear();
      rec.r8(std::span<const double>(rows).subspan(std::size_t(mu) * std::size_t(mu + 1) / 2, std::size_t(mu) + 1));
      prop.write(rec);
    }
  }
  if (nocc > 0 && n > 0) std::copy_n(rows.end() - n, n, V.begin());
}

// Gives 0, 1, 3, 6 and so on. The product is formed in 64 bits because i (i + 1) passes the 32-bit
// limit from i = 46341, before the halving. The stored value itself fits up to i = 65535.
void SETIDX(std::span<int32_t> IDX, int N) {
  for (int i = 0; i < N; ++i) IDX[std::size_t(i)] = int32_t(int64_t(i) * (i + 1) / 2);
}

// Trace of the product of two packed symmetric matrices. The loops cover the full square, so
// off-diagonal elements count twice: for N = 2, X = (1, 2, 3) and Y = (4, 5, 6) give 4 + 2 * 10 +
// 18 = 42.
double TRPRO(std::span<const double> X, std::span<const double> Y, int N) {
  double s = 0.0;
  for (int mu = 0; mu < N; ++mu)
    for (int nu = 0; nu < N; ++nu) {
      const std::size_t k = mu >= nu ? std::size_t(mu) * (mu + 1) / 2 + nu : std::size_t(nu) * (nu + 1) / 2 + mu;
      s += X[k] * Y[k];
    }
  return s;
}

void STAMTR(std::span<const double> X, int N, std::span<const int32_t> IDX) {
  static const rt::Format row("(/,1X,I4,1X,6F12.6,/,1(6X,6F12.6))");
  rt::Items it;
  std::string text;
  for (int i = 0; i < N; ++i) {
    it.clear();
    it << (i + 1);
    // Row i passes i + 1 values after its number; the format puts six on a line and repeats its
    // last group for longer rows.
    for (int j = 0; j <= i; ++j) it << X[std::size_t(IDX[std::size_t(i)]) + j];
    text.clear();
    row.append(text, it.span());
    out(text);
  }
}

std::string EXTRA_LINES(const std::vector<int>& iterations) {
  std::string s;
  std::size_t t = 0;
  // The test comes last, so an empty list still yields one line with the title. Twelve iterations
  // give a line of nine and a line of three.
  do {
    s += " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI";
    for (std::size_t u = t; u < std::min(t + 9, iterations.size()); ++u) s += rt::fmt_i(iterations[u], 4);
    s += "\n";
    t += 9;
  } while (t < iterations.size());
  return s;
}

}  // namespace karvo::brentax
