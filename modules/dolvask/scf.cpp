// CALCSCF: the SCF cycle.  Each iteration builds F from the current density,
// optionally takes its DIIS combination, diagonalises it by blocks,
// optionally extrapolates the occupied orbitals and forms the new, damped
// density; the cycle ends converged, or stops on a rising energy or at the
// iteration limit.
#include <cmath>
#include <string>
#include <vector>

#include "modules/dolvask/dolvask.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::dolvask {

namespace {

const std::string kBorder = " +-----------------------------------------------------+\n";

void box(const char* text) { out("\n" + kBorder + " " + text + "\n" + kBorder); }

// A save on purpose: fort.11 together with the orbital-count record of
// fort.3 that a RESTART reads with it.  Both take their names now, so that
// a later stop keeps them.
void commit_save() {
  ST.F11->commit();
  ST.F3->commit();
}

}  // namespace

double DENSCF() {
  const SETTINGS& s = ST.SET;
  ITERATION& it = ST.IT;
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;

  // No damping in the five iterations up to each extrapolation.
  double df_ = 1.0;
  bool near_extra = false;
  if (s.EXTRA)
    for (int t : s.EXTRA_LIST)
      if (t - 5 < it.ITER && it.ITER <= t) near_extra = true;
  if (!near_extra && it.DEEL > s.DAMPINGSTOP) df_ = s.DAMPINGFACT;

  const DFA df = df_array();
  const SQ C = coef();
  const double* OCC = ST.R.OCC;
  // Rows on every core, each one's largest change kept apart (n words
  // outside the work areas) and taken in row order, as one pass over the
  // rows would take them.
  static std::vector<double> row_delta;
  if (row_delta.size() < std::size_t(n)) row_delta.resize(std::size_t(n));
  // A NaN must stay in DELTA (fmax would drop it).
  auto take = [](double& delta, double d) {
    if (d > delta || std::isnan(d)) delta = d;
  };
  rt::parallel_for(n, [&](int64_t jj) {
    const int j = int(jj);
    double delta = 0.0;
    for (int i = 0; i <= j; ++i) {
      double p = 0.0;
      for (int k = 0; k < nmo; ++k)
        if (OCC[k] != 0.0) p += OCC[k] * C(j, k) * C(i, k);
      const double old = df.DENS(j, i);
      const double now = df_ * p + (1.0 - df_) * old;
      df.DENS(j, i) = now;
      take(delta, std::fabs(now - old));
    }
    row_delta[j] = delta;
  });
  double delta = 0.0;
  for (int j = 0; j < n; ++j) take(delta, row_delta[j]);
  it.DELTA = delta;
  return df_;
}

void WRITE_MOFILE(bool with_fock) {
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;
  const DFA df = df_array();
  const SQ C = coef();
  rt::UnitFile& u = *ST.F11;
  rt::RecordWriter w;
  u.rewind();
  for (int k = 0; k < nmo; ++k) {
    w.clear();
    w.r8(ST.R.EORB[k]).chars(ST.R.OCC[k] != 0.0 ? "OCCUPATO" : "VIRTUALE", 8);
    w.r8(std::span<const double>(C.col(k), std::size_t(n)));
    u.write(w);
  }
  for (int j = 0; j < n; ++j) {
    w.clear();
    for (int i = 0; i <= j; ++i) w.r8(df.DENS(j, i));
    u.write(w);
  }
  if (!with_fock) return;
  // The Fock matrix as built in the last iteration, before DIIS.
  rt::UnitFile& f = *ST.F14;
  f.rewind();
  for (int i = 0; i < n; ++i) {
    rt::RecordReader r = f.read();
    for (int k = i; k < n; ++k) df.FOCK(i, k) = r.r8();
  }
  for (int j = 0; j < n; ++j) {
    w.clear();
    for (int i = 0; i <= j; ++i) w.r8(df.FOCK(i, j));
    u.write(w);
  }
}

void CALCSCF() {
  SETTINGS& s = ST.SET;
  ITERATION& it = ST.IT;
  const int n = ST.CNT.NBASIS;
  const DFA df = df_array();
  const SQ F = df.fock(), W = coef();

  if (s.DIIS) {
    ST.DS.ON = false;
    ST.DS.NDIIS = 0;
    ST.F12->rewind();
  }
  out("\n\n\n ---------- C A L C O L O    S C F ----------\n\n");
  if (s.EXTRA) ST.F32->rewind();

  rt::RecordWriter w;
  for (;;) {
    ++it.ITER;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) F(i, j) = 0.0;

    SKIP1E();
    ADD1E(df);
    it.E1 = TRDF(F, df, n);
    ADD1E(df);
    if (s.FIELD) FIELD1(df, W);
    if (s.GRADIENT) FIELD2(df, W);
    it.E2 = TRDF(F, df, n);
    GFOCK();
    it.E3 = TRDF(F, df, n);
    // The energy of the iteration is known here, before DIIS or the
    // diagonaliser could stop on its Fock matrix with a message of their
    // own; a NaN would also pass both tests of the cycle, which then saves
    // NaN orbitals at ITMAX.
    if (!std::isfinite(0.5 * (it.E2 + it.E3) + ST.CNT.ENUC))
      frame::ARRESTO("ENERGIA NON FINITA ALL'ITERAZIONE" + rt::fmt_i(it.ITER, 3));

    ST.F14->rewind();
    for (int i = 0; i < n; ++i) {
      w.clear();
      for (int k = i; k < n; ++k) w.r8(F(i, k));
      ST.F14->write(w);
    }
    if (s.DIIS) DIISDRV();

    it.EOLD = it.EEL;
    it.EEL = 0.5 * (it.E2 + it.E3);
    it.DEEL = std::fabs(it.EOLD - it.EEL);

    DIAGBLK();
    it.EXTRA_FLAG = 1;
    if (s.EXTRA) EXTRAMO();
    const double DF = DENSCF();
    // Before the save and the tests: with a NaN DELTA the density would
    // look converged.
    if (!std::isfinite(it.DELTA)) frame::ARRESTO("DELTA NON FINITO ALL'ITERAZIONE" + rt::fmt_i(it.ITER, 3));
    if (s.SICURA && it.EXTRA_FLAG == 1) {
      WRITE_MOFILE(false);
      commit_save();
    }
    STAMIT(false, DF);

    if (s.CONVERGENZA > it.DELTA) {
      box("|              DENSITA' A CONVERGENZA                 |");
      if (DF == 1.0 && it.EXTRA_FLAG == 1) break;
      out(" |        CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE     |\n" + kBorder + "\n");
      s.DAMPINGFACT = 1.0;
      continue;
    }
    if (it.EEL > it.EOLD && it.ITER >= s.EOSCISTOP) {
      box("|                ENERGIA OSCILLANTE                   |");
      frame::ARRESTO();
    }
    if (it.ITER >= s.ITMAX) {
      box("|       RAGGIUNTO IL NO. LIMITE DI ITERAZIONI         |");
      WRITE_MOFILE(true);
      commit_save();
      frame::ARRESTO();
    }
  }

  WRITE_MOFILE(true);
  STAMIT(true, 1.0);
  if (s.STAMPAHFDEN) {
    STAMAT("MATRICE DI HARTREE-FOCK FINALE", F, n, it.ITER, 2);
    STAMAT("MATRICE DENSITA' FINALE", SQ{df.a, n}, n, it.ITER, 1);
  }
  if (s.STAMPAMO) STAMO();
}

}  // namespace karvo::dolvask
