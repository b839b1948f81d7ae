// Ground-to-excited-state transition tables, the hypervirial check and the
// sum rules, polarizabilities and optical-activity tensors over the states.
#include <cmath>
#include <string>

#include "converters/korve/korve.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

// Prints the transition tables and measures how well the states satisfy the hypervirial relation
// and the sum rules. Everything is read from ETRAN, where a state holds its energy, three length,
// three velocity and three magnetic components, then six quadrupole ones. PRINT_ETRAN lists at
// most NPRINT states, while SUM_RULES sums over all NSTATES in one loop and prints afterwards. Its
// terms divide by the excitation energy and by its square less OMEGA squared, so check_resonance
// has to pass for the same states first.
void line(const std::string& s) { rt::fput("(A)", s); }

using M3 = double[3][3];

// The values of state n (from 1) at position p (from 1) of its 16.
double at(const std::vector<double>& E, int n, int p) {
  // Both numbers are shifted to count from 0: with 16 values per state, n = 2 and p = 5 read
  // element 16 + 4 = 20.
  return E[std::size_t(NSTATE_VALUES) * std::size_t(n - 1) + std::size_t(p - 1)];
}

// Prints positions first to first + count - 1 of each state, up to the smaller of shown and n;
// with shown at 0 only the two headings appear. count must be 3 or 6, as the format has no other
// widths.
void table(const std::vector<double>& ETRAN, int n, const char* title, const char* heading, int first,
           int count, int shown) {
  line(title);
  line(heading);
  for (int k = 1; k <= shown && k <= n; ++k) {
    rt::Items it;
    it << k;
    for (int p = first; p < first + count; ++p) it << at(ETRAN, k, p);
    rt::fprint(count == 3 ? "(I8,3F16.4)" : "(I8,6F16.4)", it);
  }
}

// The sum of the nine absolute differences, not their mean.
double abs_dev(const M3& a, const M3& b) {
  double s = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += std::fabs(a[i][j] - b[i][j]);
  return s;
}

double trace3(const M3& a) { return (a[0][0] + a[1][1] + a[2][2]) / 3.0; }

void value_line(const char* label, double v) { rt::fput("(A,ES16.8)", label, v); }

void stars() { rt::lprint(std::string(54, '*')); }

void rows3(const M3& a) {
  for (int i = 0; i < 3; ++i) rt::fput("(3ES16.8)", a[i][0], a[i][1], a[i][2]);
}

}  // namespace

void PRINT_ETRAN(const std::vector<double>& ETRAN, int NSTATES, double E0, int NPRINT) {
  line("Ground to excited state transition ENERGIES");
  line("Exc.Stat.  au                  eV        nm");
  for (int k = 1; k <= NPRINT && k <= NSTATES; ++k) {
    const double dE = at(ETRAN, k, 1) - E0;
    const double ev = dE * EV_PER_HARTREE;
    // Wavelength from energy: 5 eV gives 1239.84 / 5 = 247.97 nm.
    rt::fput("(I8,ES16.8,F12.4,F8.2)", k, dE, ev, 1239.8418754199977 / ev);
  }
  const char* xyz = "Exc.Stat.  X               Y               Z";
  table(ETRAN, NSTATES, "Ground2excited state transition ELECTRIC dipole moments (Au)", xyz, 2, 3, NPRINT);
  table(ETRAN, NSTATES, "Ground2excited state transition VELOCITY dipole moments (Au)", xyz, 5, 3, NPRINT);
  table(ETRAN, NSTATES, "Ground2excited state transition MAGNETIC dipole moments (Au)", xyz, 8, 3, NPRINT);
  table(ETRAN, NSTATES, "Ground2excited state transition velocity quadrupole moments (Au)",
        "Exc.Stat.  XX              YY              ZZ              XY              XZ              YZ", 11,
        6, NPRINT);
}

void check_resonance(const std::vector<double>& ETRAN, int n, double E0, double OMEGA) {
  for (int k = 1; k <= n; ++k) {
    const double dE = at(ETRAN, k, 1) - E0;
    // dE is tested by itself because SUM_RULES also divides by dE alone, whatever the frequency.
    // The comparison is exact: dE = 0.5 with OMEGA = 0.5 gives 0.25 - 0.25 = 0 and stops, while a
    // state merely close to the frequency passes and gives very large terms.
    if (dE == 0.0 || dE * dE - OMEGA * OMEGA == 0.0) {
      rt::lprint("Excited state", k, "has excitation energy", dE, "at the radiation frequency", OMEGA,
                 ": the sums over states divide by zero");
      rt::stop(1);
    }
  }
}

void SUM_RULES(const std::vector<double>& ETRAN, int NSTATES, double E0, int NOCC,
               const std::array<double, 3>& DIPOLE, double OMEGA) {
  // Closed shell: two electrons in each occupied orbital.
  const double Ne = 2.0 * NOCC;
  const double w2 = OMEGA * OMEGA;
  constexpr double ALPHA_FS = 7.297353079644818;
  M3 RR{}, PR{}, PP{}, RL{}, PL{}, aRR{}, aPR{}, aPP{}, oRL{}, oPL{};
  double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0}, big[3] = {0, 0, 0};
  int bigstate[3] = {0, 0, 0};
  for (int n = 1; n <= NSTATES; ++n) {
    const double dE = at(ETRAN, n, 1) - E0;
    const double D = dE * dE - w2;
    double R[3], V[3], L[3];
    for (int c = 0; c < 3; ++c) {
      R[c] = at(ETRAN, n, 2 + c);
      V[c] = at(ETRAN, n, 5 + c);
      L[c] = at(ETRAN, n, 8 + c);
    }
    for (int c = 0; c < 3; ++c) {
      // The relation says R = -V / dE, so the sum is what is left over: R = 0.50, V = -0.24 and dE
      // = 0.5 give |0.50 - 0.48| = 0.02.
      const double dev = std::fabs(R[c] + V[c] / dE);
      sum[c] += dev;
      sq[c] += dev * dev;
      // Strictly greater, so the first of equal deviations is kept and bigstate stays 0 if there
      // is none above 0.
      if (dev > big[c]) {
        big[c] = dev;
        bigstate[c] = n;
      }
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Putting V = -dE * R into the next two lines turns them into this one, so the three forms
        // agree when the relation holds: dE = 0.5, R = 1 and V = -0.5 give 1 in each. The signs
        // and the powers of dE must be changed together.
        RR[i][j] += 2.0 * dE * R[i] * R[j];
        PR[i][j] += -2.0 * V[i] * R[j];
        PP[i][j] += 2.0 * V[i] * V[j] / dE;
        RL[i][j] += -2.0 * R[i] * L[j];
        PL[i][j] += 2.0 * V[i] * L[j] / dE;
        // The frequency-dependent sums repeat the terms above with D in the denominator; at OMEGA
        // = 0, D is dE squared and this term becomes 2 * R[i] * R[j] / dE.
        aRR[i][j] += 2.0 * dE * R[i] * R[j] / D;
        aPR[i][j] += -2.0 * V[i] * R[j] / D;
        aPP[i][j] += 2.0 * V[i] * V[j] / (dE * D);
        oRL[i][j] += ALPHA_FS * R[i] * L[j] / D;
        oPL[i][j] += -ALPHA_FS * V[i] * L[j] / (dE * D);
      }
  }
  const double ns = NSTATES;

  stars();
  rt::lprint("                                <0|-Nabla|j>");
  rt::lprint("Hypervirial relation <0|R|j>= - ------------");
  rt::lprint("                                   Ej-E0    ");
  rt::lprint("");
  rt::lprint("Mean Absolute Deviations");
  value_line(" MADX", sum[0] / ns);
  value_line(" MADY", sum[1] / ns);
  value_line(" MADZ", sum[2] / ns);
  value_line(" MADT", (sum[0] + sum[1] + sum[2]) / (3.0 * ns));
  rt::lprint("");
  rt::lprint("Root Mean Square Deviations");
  value_line(" RMSDX", std::sqrt(sq[0] / ns));
  value_line(" RMSDY", std::sqrt(sq[1] / ns));
  value_line(" RMSDZ", std::sqrt(sq[2] / ns));
  // Taken from the pooled squares of all three components, so it is not the mean of the three
  // values above.
  value_line(" RMSDT", std::sqrt((sq[0] + sq[1] + sq[2]) / (3.0 * ns)));
  rt::lprint("");
  rt::lprint("Largerst deviation");
  rt::lprint("comp   Exc.Stat.      dev           <0|R|j>       fractional");
  const char* comp[3] = {"  x  ", "  y  ", "  z  "};
  for (int c = 0; c < 3; ++c) {
    // No deviation above 0: state 0, and nothing to read.  A deviation
    // where the length form vanishes is infinitely large beside it.
    const double Rc = bigstate[c] > 0 ? at(ETRAN, bigstate[c], 2 + c) : 0.0;
    const double frac = bigstate[c] > 0 ? std::fabs(big[c] / Rc) : 0.0;
    rt::fput("(A,I10,2ES16.8,F13.7)", comp[c], bigstate[c], big[c], Rc, frac);
  }

  const double* mu = DIPOLE.data();
  M3 none{};
  for (int i = 0; i < 3; ++i) none[i][i] = Ne;
  M3 eps{};  // -e_ijk mu_k
  eps[0][1] = -mu[2];
  eps[1][0] = mu[2];
  eps[1][2] = -mu[0];
  eps[2][1] = mu[0];
  eps[2][0] = -mu[1];
  eps[0][2] = mu[1];
  // The matrices are held by pointer, so the table shows the finished sums. expect is what the
  // deviation is measured against; dipole only chooses the fourth printed column, the dipole
  // component instead of the electron count.
  struct Rule {
    const char* name;
    const char* tag;
    const M3* m;
    const M3* expect;
    bool dipole;
  } rules[] = {{"R,R", "RR", &RR, &none, false},
               {"P,R", "PR", &PR, &none, false},
               {"P,P", "PP", &PP, &none, false},
               {"R,L", "RL", &RL, &eps, true},
               {"P,L", "PL", &PL, &eps, true}};
  for (const Rule& r : rules) {
    stars();
    rt::lprint(std::string("Sum rule ") + r.name + " formalism");
    for (int i = 0; i < 3; ++i)
      rt::fput("(4ES16.8)", (*r.m)[i][0], (*r.m)[i][1], (*r.m)[i][2], r.dipole ? mu[i] : Ne);
    // For the R,L and P,L rules the expected matrix has a zero diagonal, so this average should be
    // near 0, not near Ne.
    value_line((std::string(r.tag) + " Average value     ").c_str(), trace3(*r.m));
    value_line((std::string(r.tag) + " Absolute Deviation").c_str(), abs_dev(*r.m, *r.expect));
  }
  struct Tensor {
    const char* title;
    const M3* m;
  } pol[] = {{"Dipole electric polarizability R,R formalism", &aRR},
             {"Dipole electric polarizability P,R formalism", &aPR},
             {"Dipole electric polarizability P,P formalism", &aPP}};
  for (const Tensor& t : pol) {
    stars();
    rt::lprint(t.title);
    rows3(*t.m);
    value_line("Av", trace3(*t.m));
  }
  // In the labels l stands for the length form and v for the velocity form: ll is aRR, lv is aPR
  // and vv is aPP. The last value printed is the sum of the three pairwise deviations.
  const double llv = abs_dev(aRR, aPR), lvv = abs_dev(aRR, aPP), vvv = abs_dev(aPR, aPP);
  value_line("Absolute Deviation ll_lv", llv);
  value_line("Absolute Deviation ll_vv", lvv);
  value_line("Absolute Deviation lv_vv", vvv);
  value_line("Absolute Deviation alpha", llv + lvv + vvv);
  Tensor opt[] = {{"Optical activity R,L formalism", &oRL}, {"Optical activity P,L formalism", &oPL}};
  for (const Tensor& t : opt) {
    stars();
    rt::lprint(t.title);
    rows3(*t.m);
    value_line("Av", trace3(*t.m));
  }
  value_line("Absolute Deviation OR", abs_dev(oRL, oPL));
}

}  // namespace karvo::korve
