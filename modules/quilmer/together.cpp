// The components of the run advancing together: one pass over the
// integral file per iteration builds the two-electron part of every
// component still iterating.  What comes out - the listing, the blocks of
// the response files, their commits and the stops - keeps the order of the
// components solved one after the other: the component at the head of that
// order prints as it goes, the lines of those after it are held until it
// and everything before them are final, and their blocks are written then.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "modules/quilmer/blocks.h"
#include "modules/quilmer/quilmer.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::quilmer {

namespace {

namespace op = frame::opfile;

using frame::out;

// Standard output held back while it lives: what is written goes to the
// end of `to` (the lines of a component that waits for those before it).
// The GNU C library lets stdout be set like any variable.
class HeldOutput {
 public:
  explicit HeldOutput(std::string& to) : to_(to) {
    std::fflush(stdout);
    mem_ = open_memstream(&buf_, &len_);
    if (!mem_) throw std::bad_alloc();
    saved_ = stdout;
    stdout = mem_;
  }
  ~HeldOutput() {
    std::fflush(mem_);
    stdout = saved_;
    to_.append(buf_, len_);
    std::fclose(mem_);
    std::free(buf_);
  }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

 private:
  std::string& to_;
  std::FILE* mem_ = nullptr;
  std::FILE* saved_ = nullptr;
  char* buf_ = nullptr;
  std::size_t len_ = 0;
};

enum class St { Iterating, Converged, Unconverged, Stopped, Dropped };

// One solved component: its matrices in the area past the layout and the
// state of its iterations.
struct COMP {
  PERTURBATION* pt = nullptr;
  int R = 0;
  bool last = false;      // the last solved component of its perturbation
  std::vector<int> dens;  // R, then the components generated from it
  std::span<double> P1, C1, F1, H, GAS, HIST, SF1, SP1, SC1;
  int nhist = 0;
  double DAMPCUR = 1.0, DELTA = 0.0, DELTAE = 0.0, DF = 1.0, e2prev = 0.0;
  int EXTSTAT = 1, iteration = 0;
  St st = St::Iterating;
  bool live = false;   // its lines go out as they come
  bool saved = false;  // a SICURA block waits in SF1, SP1, SC1
  std::string held;
  int code = 0;  // of a stop met while held
};

// The component's matrices and iteration values in the places the
// iteration routines use, put back when it goes.
class Bound {
 public:
  Bound(QSTATE& q, COMP& c) : q_(q), c_(c), P1_(q.P1), C1_(q.C1) {
    q.P1 = c.P1;
    q.C1 = c.C1;
    q.DAMPCUR = c.DAMPCUR;
    q.DELTA = c.DELTA;
    q.DELTAE = c.DELTAE;
    q.DF = c.DF;
    q.EXTSTAT = c.EXTSTAT;
  }
  ~Bound() {
    c_.DAMPCUR = q_.DAMPCUR;
    c_.DELTA = q_.DELTA;
    c_.DELTAE = q_.DELTAE;
    c_.DF = q_.DF;
    c_.EXTSTAT = q_.EXTSTAT;
    q_.P1 = P1_;
    q_.C1 = C1_;
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

 private:
  QSTATE& q_;
  COMP& c_;
  std::span<double> P1_, C1_;
};

std::size_t comp_words(const QSTATE& q, std::size_t nd) {
  const std::size_t ntt = std::size_t(q.lay.NTT), nc = std::size_t(q.NOCC()) * std::size_t(q.N());
  std::size_t w = 3 * ntt + nc;  // P1, F1, H and C1
  if (q.opt.GA) w += ntt;
  if (q.opt.EXTRA) w += 5 * nc;
  if (q.opt.SICURA) w += 2 * ntt + nc;
  return w + 2 * nd * ntt;  // its densities and skeletons in a pass
}

// Carves the matrices of the components from the area past the layout and
// the interleaved densities and skeletons of a pass after them.
void carve(QSTATE& q, std::vector<COMP>& comps, std::span<double>& Pd, std::span<double>& Wd) {
  const std::size_t ntt = std::size_t(q.lay.NTT), nc = std::size_t(q.NOCC()) * std::size_t(q.N());
  std::size_t at = 0, nd = 0;
  auto take = [&](std::size_t words) {
    std::span<double> s = q.REST.subspan(at, words);
    std::fill(s.begin(), s.end(), 0.0);
    at += words;
    return s;
  };
  for (COMP& c : comps) {
    c.P1 = take(ntt);
    c.F1 = take(ntt);
    c.H = take(ntt);
    c.C1 = take(nc);
    if (q.opt.GA) c.GAS = take(ntt);
    if (q.opt.EXTRA) c.HIST = take(5 * nc);
    if (q.opt.SICURA) {
      c.SF1 = take(ntt);
      c.SP1 = take(ntt);
      c.SC1 = take(nc);
    }
    nd += c.dens.size();
  }
  Pd = take(nd * ntt);
  Wd = take(nd * ntt);
}

// The starting density and coefficients of component R from the work
// file, its operator component, GAS and DAMPCUR.
void load(QSTATE& q, COMP& c) {
  const int n = q.N(), nocc = q.NOCC();
  skip_propagator(q);
  q.u27->skip(c.R * (n + nocc));
  read_rows(q, *q.u27, c.P1);
  read_coefs(q, *q.u27, c.C1);
  find_operator(q, c.pt->NAME);
  for (int k = 0; k < c.R; ++k) op::skip_component(*q.u20, n);
  op::read_component(*q.u20, n, op::Form::Packed, c.H);
  if (q.opt.GA && c.pt->DONE[std::size_t(c.R)]) std::copy(c.P1.begin(), c.P1.end(), c.GAS.begin());
  c.DAMPCUR = q.opt.DAMPINGFACT;
}

void header(const QSTATE& q, const COMP& c) {
  out("\n\n\n ---------- CALCOLO   C H F   " + c.pt->NAME + "(" + LETTER[c.R] + ") ----------\n\n");
  out(q.opt.GA ? " ITER." + std::string(8, ' ') + "E(2)" + std::string(11, ' ') + "MU" + std::string(16, ' ') +
                     "E(2)GA" + std::string(5, ' ') + "DF" + std::string(3, ' ') + "DELTA\n"
               : " ITER." + std::string(8, ' ') + "E(2)" + std::string(7, ' ') + "DF" + std::string(3, ' ') +
                     "DELTA\n");
}

// The current block of component R and "**ULTIMO**" after the blocks
// before it.
void put_block(QSTATE& q, PERTURBATION& pt, std::span<const double> F1, int R, bool listings) {
  rt::UnitFile& IU = *pt.IU;
  IU.rewind();
  IU.skip(R * block_records(q));
  write_block(q, IU, pt.NAME, pt.origin, F1, R, listings);
  write_label(q, IU, ULTIMO);
  pt.filled = true;
}

// History and extrapolation of the coefficients, five iterates of the
// component's own kept in HIST.
void extrapolate(QSTATE& q, COMP& c, int iteration) {
  const std::size_t w = std::size_t(q.NOCC()) * std::size_t(q.N());
  auto slot = [&](int k) { return c.HIST.subspan(std::size_t(k % 5) * w, w); };
  std::copy(c.C1.begin(), c.C1.end(), slot(c.nhist).begin());
  ++c.nhist;
  if (!listed(q.opt, iteration) || iteration < 5) {
    q.EXTSTAT = 1;
    return;
  }
  q.EXTSTAT = 2;
  const int first = c.nhist - 5;
  std::copy(slot(first).begin(), slot(first).end(), c.C1.begin());
  WYNN(c.C1, slot(first + 1), slot(first + 2), slot(first + 3), slot(first + 4));
}

// One iteration of the component after its two-electron part (in F1).
void step(QSTATE& q, COMP& c) {
  const OPTIONS& o = q.opt;
  const int n = q.N();
  const std::size_t ntt = std::size_t(q.lay.NTT);
  PERTURBATION& pt = *c.pt;
  const Bound bound(q, c);
  std::span<double> P1 = c.P1, F1 = c.F1, WC = q.WC.subspan(0, ntt);
  const int iteration = ++c.iteration;
  const double e2 = brentax::TRPRO(c.H, P1, n);
  q.DELTAE = std::abs(e2 - c.e2prev);
  c.e2prev = e2;
  double mu = 0.0, e2ga = 0.0;
  if (o.GA) {
    for (std::size_t e = 0; e < ntt; ++e) WC[e] = P1[e] - c.GAS[e];
    const double x = brentax::TRPRO(F1, WC, n);
    mu = (std::abs(x) >= 1e-14 && e2 - x != 0.0) ? e2 / (e2 - x) : 1.0;
    for (std::size_t e = 0; e < ntt; ++e) {
      P1[e] *= mu;
      F1[e] *= mu;
    }
    e2ga = mu * e2;
  }
  for (std::size_t e = 0; e < ntt; ++e) F1[e] += c.H[e];
  NUOCOE(q, F1);
  q.EXTSTAT = 1;
  if (o.EXTRA) extrapolate(q, c, iteration);
  if (o.GA) std::copy(P1.begin(), P1.end(), c.GAS.begin());
  NUODEN(q, iteration);
  auto at = [&](const char* what) { return of(what, pt.NAME, c.R) + " ALL'ITERAZIONE" + rt::fmt_i(iteration, 4); };
  frame::FINITE(e2, [&] { return at("E(2)"); });
  if (o.GA) {
    frame::FINITE(mu, [&] { return at("MU"); });
    frame::FINITE(e2ga, [&] { return at("E(2)GA"); });
  }
  frame::FINITE(q.DELTA, [&] { return at("DELTA"); });
  if (o.SICURA && q.EXTSTAT == 1) {
    if (c.live) {
      put_block(q, pt, F1, c.R, false);
      // Kept by any later stop.
      pt.IU->commit();
    } else {
      // Written when the components before it are final.
      FINITE_BLOCK(q, F1, pt.NAME, c.R);
      std::copy(F1.begin(), F1.end(), c.SF1.begin());
      std::copy(P1.begin(), P1.end(), c.SP1.begin());
      std::copy(c.C1.begin(), c.C1.end(), c.SC1.begin());
      c.saved = true;
    }
  }
  const char* mark = q.EXTSTAT == 2 ? "EXTRA" : "     ";
  std::string line = " " + rt::fmt_i(iteration, 3) + " " + rt::fmt_f(e2, 18, 8);
  if (o.GA) line += " " + rt::fmt_f(mu, 13, 7) + " " + rt::fmt_f(e2ga, 18, 8);
  line += " " + rt::fmt_f(q.DF, 4, 2) + " " + rt::fmt_e(q.DELTA, 9, 3) + " " + mark + "\n";
  out(line);
  if (o.CONVERGENZA > q.DELTA) {
    out(std::string("\n") + BORDER + " |            DENSITA' A CONVERGENZA                  |\n" + BORDER);
    if (q.DF == 1.0 && q.EXTSTAT == 1) {
      c.st = St::Converged;
      return;
    }
    out(std::string(" |      CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE      |\n") + BORDER + "\n");
    q.DAMPCUR = 1.0;
    return;
  }
  if (iteration >= o.ITMAX) {
    out(std::string("\n") + BORDER + " |           LA DENSITA' NON CONVERGE                 |\n" + BORDER);
    c.st = St::Unconverged;
  }
}

// The final block of a converged component and those of the components
// generated from it.
void finish(QSTATE& q, COMP& c) {
  PERTURBATION& pt = *c.pt;
  const std::size_t ntt = std::size_t(q.lay.NTT);
  const Bound bound(q, c);
  std::span<double> P1 = c.P1, F1 = c.F1, WC = q.WC.subspan(0, ntt);
  put_block(q, pt, F1, c.R, true);
  for (std::size_t t = 1; t < c.dens.size(); ++t) {
    TRASIM(q, F1, WC, 1, pt.ISYM);
    std::copy(WC.begin(), WC.end(), F1.begin());
    TRASIM(q, P1, WC, 0, pt.ISYM);
    std::copy(WC.begin(), WC.end(), P1.begin());
    NUOCOE(q, F1);
    pt.IU->backspace(1);
    write_block(q, *pt.IU, pt.NAME, pt.origin, F1, c.dens[t], true);
    write_label(q, *pt.IU, ULTIMO);
  }
  if (c.last) q.FINISHED.push_back(pt.IU);
}

// What comes out in the order of the Part: components, and the steps
// between perturbations (the properties of the first, then the start of
// the second, whose lines were held).
struct STAGE {
  enum Kind { Component, Between, Start } kind = Component;
  int comp = 0;
  std::string held;
  int code = 0;  // of a stop in the held start
};

class Together {
 public:
  Together(QSTATE& q, std::vector<COMP>& comps, std::vector<STAGE>& stages, const std::function<void()>& between,
           std::span<double> Pd, std::span<double> Wd)
      : q_(q), comps_(comps), stages_(stages), between_(between), Pd_(Pd), Wd_(Wd) {}

  void run() {
    for (COMP& c : comps_) held(c, [&] { header(q_, c); });
    advance();
    while (head_ < stages_.size()) {
      pass();
      for (COMP& c : comps_)
        if (c.st == St::Iterating) held(c, [&] { step(q_, c); });
      advance();
    }
  }

 private:
  // f's output held in c's lines unless c is at the head; a stop met there
  // waits too, and the components after it are dropped.
  template <class F>
  void held(COMP& c, F&& f) {
    if (c.live) {
      f();
      return;
    }
    try {
      const HeldOutput h(c.held);
      f();
    } catch (const rt::Stop& s) {
      c.st = St::Stopped;
      c.code = s.code();
    }
    if (c.st == St::Stopped || c.st == St::Unconverged) drop_after(c);
  }

  void drop_after(const COMP& c) {
    bool after = false;
    for (COMP& d : comps_) {
      if (after && d.st == St::Iterating) d.st = St::Dropped;
      if (&d == &c) after = true;
    }
  }

  // The two-electron part of every component still iterating: their
  // densities and those of the components generated from them, one pass.
  void pass() {
    const std::size_t ntt = std::size_t(q_.lay.NTT);
    std::span<double> WA = q_.WA.subspan(0, ntt), WC = q_.WC.subspan(0, ntt);
    int nd = 0;
    for (COMP& c : comps_)
      if (c.st == St::Iterating) {
        std::fill(c.F1.begin(), c.F1.end(), 0.0);
        nd += int(c.dens.size());
      }
    if (q_.opt.HFEXCHANGE <= 1e-6 || nd == 0) return;  // no exchange: the part stays 0
    const std::size_t snd = std::size_t(nd);
    int s = 0;
    for (COMP& c : comps_) {
      if (c.st != St::Iterating) continue;
      std::copy(c.P1.begin(), c.P1.end(), WA.begin());
      for (std::size_t t = 0; t < c.dens.size(); ++t, ++s) {
        if (t > 0) {
          TRASIM(q_, WA, WC, 0, c.pt->ISYM);
          std::copy(WC.begin(), WC.end(), WA.begin());
        }
        for (std::size_t e = 0; e < ntt; ++e) Pd_[e * snd + std::size_t(s)] = WA[e];
      }
    }
    std::fill(Wd_.begin(), Wd_.begin() + std::ptrdiff_t(ntt * snd), 0.0);
    q_.ints.rewind();
    for (int b = 0; b < 3; ++b) q_.ints.skip_block();
    SCAMBIO_N(q_, Pd_.subspan(0, ntt * snd), Wd_.subspan(0, ntt * snd), nd);
    s = 0;
    for (COMP& c : comps_) {
      if (c.st != St::Iterating) continue;
      for (std::size_t t = 0; t < c.dens.size(); ++t, ++s) {
        for (std::size_t e = 0; e < ntt; ++e) WC[e] = Wd_[e * snd + std::size_t(s)];
        SIMMET(q_, c.F1, WC, c.pt->IPERT, c.dens[t]);
      }
    }
  }

  // Everything at the head that is final goes out, in order; a stop there
  // is taken.
  void advance() {
    while (head_ < stages_.size()) {
      STAGE& g = stages_[head_];
      if (g.kind == STAGE::Between) {
        between_();
      } else if (g.kind == STAGE::Start) {
        out(g.held);
        g.held.clear();
        if (g.code) rt::stop(g.code);
      } else {
        COMP& c = comps_[std::size_t(g.comp)];
        if (!c.live) to_head(c);
        if (c.st == St::Iterating) return;
        if (c.st == St::Stopped) rt::stop(c.code);
        if (c.st == St::Unconverged) {
          // A later RESTART goes on from the response files.  One that
          // holds nothing but "**ULTIMO**" would restart as a fresh start:
          // the file the run found stays.
          for (rt::UnitFile* u : q_.FINISHED) u->commit();
          if (c.pt->filled) c.pt->IU->commit();
          frame::ARRESTO();
        }
        finish(q_, c);
      }
      ++head_;
    }
  }

  // The component's held SICURA block is written and its lines go out.
  void to_head(COMP& c) {
    c.live = true;
    if (c.saved) {
      const Bound bound(q_, c);
      q_.P1 = c.SP1;
      q_.C1 = c.SC1;
      put_block(q_, *c.pt, c.SF1, c.R, false);
      c.pt->IU->commit();
      c.saved = false;
    }
    out(c.held);
    c.held.clear();
  }

  QSTATE& q_;
  std::vector<COMP>& comps_;
  std::vector<STAGE>& stages_;
  const std::function<void()>& between_;
  std::span<double> Pd_, Wd_;
  std::size_t head_ = 0;
};

// The solved components of a perturbation, in order.
std::vector<COMP> components(const QSTATE& q, PERTURBATION& pt) {
  std::vector<COMP> v;
  for (int R = 0; R < 3; ++R) {
    if (q.MAP[std::size_t(R)] != R) continue;
    COMP c;
    c.pt = &pt;
    c.R = R;
    for (int ak = R; ak < 3; ++ak)
      if (q.MAP[std::size_t(ak)] == R) c.dens.push_back(ak);
    v.push_back(std::move(c));
  }
  if (!v.empty()) v.back().last = true;
  return v;
}

std::size_t words(const QSTATE& q, const std::vector<COMP>& comps, std::size_t from, std::size_t to) {
  std::size_t w = 0;
  for (std::size_t k = from; k < to; ++k) w += comp_words(q, comps[k].dens.size());
  return w;
}

// A group of components of one perturbation whose start blocks are on the
// work file, solved together.
void solve_group(QSTATE& q, std::vector<COMP> group) {
  std::span<double> Pd, Wd;
  carve(q, group, Pd, Wd);
  for (COMP& c : group) load(q, c);
  group.front().live = true;
  std::vector<STAGE> stages(group.size());
  for (std::size_t k = 0; k < group.size(); ++k) stages[k].comp = int(k);
  const std::function<void()> none = [] {};
  Together(q, group, stages, none, Pd, Wd).run();
}

}  // namespace

bool CHFM_TOGETHER(QSTATE& q, std::vector<PERTURBATION> perts, const std::function<void()>& between) {
  std::vector<std::vector<COMP>> per;
  std::vector<COMP> all;
  for (PERTURBATION& pt : perts) {
    per.push_back(components(q, pt));
    all.insert(all.end(), per.back().begin(), per.back().end());
  }
  const std::size_t room = q.REST.size();
  if (all.empty() || words(q, all, 0, 1) > room) return false;

  if (words(q, all, 0, all.size()) <= room) {
    // Every component at once: the second perturbation's start is made
    // now and its lines held.
    std::span<double> Pd, Wd;
    carve(q, all, Pd, Wd);
    std::vector<STAGE> stages;
    std::size_t k = 0;
    for (std::size_t p = 0; p < perts.size(); ++p) {
      STAGE start;
      start.kind = STAGE::Start;
      if (p == 0) {
        START_BLOCKS(q, perts[p]);
      } else {
        stages.push_back(STAGE{STAGE::Between, 0, {}, 0});
        try {
          const HeldOutput h(start.held);
          START_BLOCKS(q, perts[p]);
        } catch (const rt::Stop& s) {
          start.code = s.code();
        }
        stages.push_back(start);
      }
      for (std::size_t r = 0; r < per[p].size(); ++r, ++k) {
        if (!start.code) load(q, all[k]);
        else all[k].st = St::Dropped;
        stages.push_back(STAGE{STAGE::Component, int(k), {}, 0});
      }
    }
    if (perts.size() == 1) stages.push_back(STAGE{STAGE::Between, 0, {}, 0});
    all.front().live = true;
    Together(q, all, stages, between, Pd, Wd).run();
    return true;
  }

  // As many components of a perturbation at once as the area holds.
  for (std::size_t p = 0; p < perts.size(); ++p) {
    START_BLOCKS(q, perts[p]);
    std::vector<COMP>& v = per[p];
    for (std::size_t from = 0; from < v.size();) {
      std::size_t to = from + 1;
      while (to < v.size() && words(q, v, from, to + 1) <= room) ++to;
      solve_group(q, std::vector<COMP>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to)));
      from = to;
    }
    if (p == 0) between();
  }
  return true;
}

}  // namespace karvo::quilmer
