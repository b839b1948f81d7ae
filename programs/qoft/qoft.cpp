// QOFT's run: load, input, the integrator set-up and call, the listing.
#include "programs/qoft/qoft.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::qoft {
namespace {

using data::VESPILO;

// Writes the string as it stands, so a percent sign in it is no format; callers add their own
// newline.
void out(const std::string& s) { std::fputs(s.c_str(), stdout); }

// Header labels are a separate table from the labels of tscalar_result, which differ in wording:
// TrT here is Tr(T) there. A new KSCAL code needs a case in both, or it prints as <T^2>.
const char* tscalar_header(int k) {
  switch (k) {
    case 0: return "INT ACID";
    case 1: return "INT Var(t)";
    case -1: return "INT sigma(t)";
    case 2: return "INT tau(T)";
    case 3: return "INT Var(Ts)";
    case -3: return "INT sigma(Ts)";
    case 4: return "INT Var(Ta)";
    case -4: return "INT sigma(Ta)";
    case 5: return "INT M12T";
    case 6: return "INT M30T";
    case 11: return "INT TrT";
    case 12: return "INT DetT";
    default: return "INT <T^2>";
  }
}
const char* vscalar_header(int k) {
  switch (k) {
    case 0: return "INT AVT";
    case 1: return "INT Var(v)";
    case -1: return "INT sigma(v)";
    case 2: return "INT tau(V)";
    case 3: return "INT Var(Vs)";
    case -3: return "INT sigma(Vs)";
    case 4: return "INT Var(Va)";
    case -4: return "INT sigma(Va)";
    case 5: return "INT M12V";
    case 6: return "INT M30V";
    case 11: return "INT TrV";
    case 12: return "INT DetV";
    default: return "INT <V^2>";
  }
}
const char* tscalar_result(int k) {
  switch (k) {
    case 0: return "BEST INT ACID";
    case 1: return "BEST INT Var(t)";
    case -1: return "BEST INT sigma(t)";
    case 2: return "BEST INT tau(T)";
    case 3: return "BEST INT Var(TS)";
    case -3: return "BEST INT sigma(TS)";
    case 4: return "BEST INT Var(TA)";
    case -4: return "BEST INT sigma(TA)";
    case 5: return "BEST INT M12(TA)";
    case 6: return "BEST INT M30(TA)";
    case 11: return "BEST INT Tr(T)";
    case 12: return "BEST INT Det(T)";
    default: return "BEST INT <T^2>";
  }
}
const char* vscalar_result(int k) {
  switch (k) {
    case 0: return "BEST INT AVT";
    case 1: return "BEST INT Var(v)";
    case -1: return "BEST INT sigma(v)";
    case 2: return "BEST INT tau(V)";
    case 3: return "BEST INT Var(VS)";
    case -3: return "BEST INT sigma(VS)";
    case 4: return "BEST INT Var(VA)";
    case -4: return "BEST INT sigma(VA)";
    case 5: return "BEST INT M12(VA)";
    case 6: return "BEST INT M30(VA)";
    case 11: return "BEST INT Tr(V)";
    case 12: return "BEST INT Det(V)";
    default: return "BEST INT <V^2>";
  }
}

// The number layout shared by the header, method and region lines; a change here moves the columns
// of all three.
std::string f13(double v) { return rt::fmt_f(v, 13, 7); }

std::string point_items(const QoftSettings& s) {
  return rt::fmt_i(s.ICOMP1, 2) + rt::fmt_i(s.ICOMP2, 2) + " " + s.RINAME + " " + f13(s.RI[0]) + f13(s.RI[1]) +
         f13(s.RI[2]);
}

// A QUANT without a case, -2 among them, counts as the V scalar. quantity_name and results fall
// through in the same way, so a new quantity needs a case in all three.
void header(const QoftSettings& s) {
  std::string h = "CALCOLO ";
  const std::string comps = rt::fmt_i(s.ICOMP1, 2) + rt::fmt_i(s.ICOMP2, 2);
  switch (s.QUANT) {
    case -99: h += "INT COST" + f13(s.COSTANTIN); break;
    case -1: h += "INT RHO"; break;
    case 1: h += "INT J" + comps; break;
    case 2: h += "XI" + point_items(s); break;
    case 3: h += "SIGMA" + point_items(s); break;
    case 4: h += "KAPPAPL" + comps; break;
    case 5: h += "ALPHAPR" + comps; break;
    case 6: h += "ALPHARR" + point_items(s); break;
    case 7: h += "RHOE" + rt::fmt_i(s.ICOMP1, 2); break;
    case 0: h += tscalar_header(s.KSCAL); break;
    default: h += vscalar_header(s.KSCAL); break;
  }
  out(h + "\n");
}

// For the quantities not listed here, method_lines leaves out the METH and J lines and prints only
// the kind of integration.
bool current_based(int q) { return q == -99 || q == -2 || q == 0 || q == 1 || q == 2 || q == 3 || q == 4; }

void method_lines(const QoftSettings& s) {
  if (current_based(s.QUANT)) {
    std::string m;
    const auto& p = VESPILO.params;
    switch (s.METH) {
      case -4: m = "METH CSGT-4"; break;
      case -3: m = "METH CSGT-3"; break;
      case -2: m = "METH ..CSGT"; break;
      case -1: m = "METH ....NN"; break;
      case 0: m = "METH CO" + f13(s.GORIG[0]) + f13(s.GORIG[1]) + f13(s.GORIG[2]); break;
      case 1: m = "METH ...DZ1"; break;
      case 2: m = "METH ...DZ2"; break;
      case 3: m = "METH ...PZ1"; break;
      case 4: m = "METH ...PZ2"; break;
      case 5: m = "METH ..DJZ1"; break;
      case 6: m = "METH ..DJZ2"; break;
      case 7: m = "METH .DJZ01"; break;
      case 8: m = "METH .DJZ02"; break;
      case 9: m = "METH ...DZ3"; break;
      case 10: m = "METH ..GRRO" + rt::fmt_e(p.GRCO, 13, 5); break;
      case 100: m = "METH ..GPRO" + rt::fmt_e(p.GRCO, 13, 5); break;
      default: m = "METH ..GRLN" + rt::fmt_e(p.GRLN_N, 13, 5) + rt::fmt_e(p.GRLN_Z, 13, 5); break;
    }
    out(m + "\n");
    // No newline on purpose: the integration text below starts with a blank and completes this
    // line.
    out(s.JPART == 1 ? "J=JP/ROT via" : s.JPART == 2 ? "J=JD/TRA via" : "J=JP+JD  via");
  }
  out(s.IMETH == 1 ? " ADAptive DETerministic integration\n" : " ADAptive Monte-Carlo integration  \n");
}

// Prints the limits and also turns away what cannot be integrated: an NDIM other than 2 or 3, or
// two axes with FIXAX outside 1 to 3. LOW and HIGH are packed, so with X held, Y sits at index 0
// and Z at index 1.
void region_lines(const QoftSettings& s, int NDIM) {
  auto range = [&](const char* label, int k) { out(label + f13(s.LOW[k]) + f13(s.HIGH[k]) + "\n"); };
  auto held = [&](const char* label) { out(label + f13(s.FIXVAL) + "\n"); };
  if (NDIM == 3) {
    range("Xmin,Xmax=", 0);
    range("Ymin,Ymax=", 1);
    range("Zmin,Zmax=", 2);
  } else if (NDIM == 2 && s.FIXAX == 1) {
    held("Xcostante=");
    range("Ymin,Ymax=", 0);
    range("Zmin,Zmax=", 1);
  } else if (NDIM == 2 && s.FIXAX == 2) {
    range("Xmin,Xmax=", 0);
    held("Ycostante=");
    range("Zmin,Zmax=", 1);
  } else if (NDIM == 2 && s.FIXAX == 3) {
    range("Xmin,Xmax=", 0);
    range("Ymin,Ymax=", 1);
    held("Zcostante=");
  } else {
    // The integrand is defined on two and three axes only.
    rt::lprint("problemi con NDIM=", NDIM);
    rt::stop(1);
  }
}

const char* quantity_name(int q) {
  switch (q) {
    case -99: return "COST";
    case -1: return "RHO";
    case 1: return "J";
    case 2: return "XI";
    case 3: return "SIGMA";
    case 4: return "KAPPAPL";
    case 5: return "ALPHAPR";
    case 6: return "ALPHARR";
    case 7: return "RHOE";
    case 0: return "the T scalar";
    default: return "the V scalar";
  }
}

// RELERR is a relative error, so it is printed unchanged beside values scaled to other units.
void results(const QoftSettings& s, double FINEST, double RELERR) {
  const std::string err = rt::fmt_es(RELERR, 10, 2);
  auto layout_a = [&](const char* label, double v) { out(label + rt::fmt_f(v, 15, 7) + err + "\n"); };
  auto layout_b = [&](const char* name, double v, const char* unit) {
    out(std::string("BEST ") + name + rt::fmt_f(v, 15, 7) + unit + err + "\n");
  };
  switch (s.QUANT) {
    case -99: layout_a("BEST INT COST", FINEST); break;
    case -1: layout_a("BEST INT RO", FINEST); break;
    case 1: layout_a("BEST INT J", FINEST); break;
    case 2: {
      // The halved value feeds all four printed figures: FINEST = 2 gives 1 au and 78.9103642 on
      // the line below it.
      const double v = FINEST / 2.0;
      out(std::string("BEST ") + "MAGNETIZABILITY" + rt::fmt_f(v, 20, 7) + " au" + err + "\n");
      const std::string pad(20, ' ');
      out(pad + rt::fmt_f(v * 78.91036421787919, 20, 7) + " 1E-30 J/T**2\n");
      out(pad + rt::fmt_f(v * 53.25135405800613, 20, 7) + " ppm au (cgs)\n");
      out(pad + rt::fmt_f(v * 4.752094027026814, 20, 7) + " ppm cm**3/mol\n");
      break;
    }
    case 3: layout_b("MAGNETIC SHIELDING", FINEST * 53.25135405800613, " ppm"); break;
    case 4: layout_b("optical rotation kappa_P,L", FINEST, " au?"); break;
    case 5: layout_b("electric dipole alpha_P,R", FINEST, " au"); break;
    case 6: layout_b("electric dipole alpha_R,R", FINEST, " au"); break;
    case 7: layout_b("RHOE", FINEST, " au"); break;
    case 0: layout_a(tscalar_result(s.KSCAL), FINEST); break;
    default: layout_a(vscalar_result(s.KSCAL), FINEST); break;
  }
}

}  // namespace

// Runs in a fixed order: load, input, listing, sizing of the work array, integration, results. The
// listing has to follow load and input, as it reads both the settings and VESPILO.params. The
// clocks start before the load, so the times printed at the end include it.
int QOFT_MAIN(std::istream& in) {
  const double cpu0 = rt::cpu_seconds();
  const double wall0 = rt::wall_seconds();
  out("*** PROGRAM QOFT: 06/JAN/2022 - 19:26\n");
  data::carica();

  QoftSettings s;
  int NDIM = 0;
  QOFT_INPUT(s, NDIM, in);
  if (s.ICOMP1 == 0) s.ICOMP2 = 0;

  header(s);
  method_lines(s);
  region_lines(s, NDIM);
  out("min/max points and precision" + rt::fmt_i(s.MINPTS, 9) + rt::fmt_i(s.MAXPTS, 9) + rt::fmt_es(s.EPS, 12, 3) +
      rt::fmt_es(s.COSTANTIN, 12, 3) + "\n");

  int LENWRK = 0;
  if (s.IMETH == 1) {
    // Gives 4 + 8 + 4 + 1 = 17 for two axes and 8 + 18 + 6 + 1 = 33 for three; a MAXPTS below that
    // is refused.
    const int RULCLS = (1 << NDIM) + 2 * NDIM * NDIM + 2 * NDIM + 1;
    if (s.MAXPTS < RULCLS) {
      rt::lprint("MAXPTS<ALPHA ", s.MAXPTS, "<", RULCLS);
      rt::stop(1);
    }
    // Grows with the number of rule applications MAXPTS can pay for. With three axes, MAXPTS = 33
    // gives 5 * 2 = 10, just the minimum 2 * NDIM + 4: one record of 2n + 3 values and its heap
    // position.
    LENWRK = static_cast<int>((NDIM + 2) * (1.0 + static_cast<double>(s.MAXPTS) / RULCLS));
    if (LENWRK < 2 * NDIM + 4) {
      rt::lprint("working area too small", LENWRK, "<", 2 * NDIM + 4);
      rt::stop(1);
    }
  } else {
    // The cost of MCINTEG's smallest cycle with two pairs per cell: four points in a single cell
    // plus four probe points per axis, 16 for three axes.
    if (s.MAXPTS < 4 * NDIM + 4) {
      rt::lprint("MAXPTS<ALPHA ", s.MAXPTS, "<", 4 * NDIM + 4);
      rt::stop(1);
    }
    // Intervals per axis if the whole budget went into one even grid at four points per cell.
    // Three axes and MAXPTS = 4000 give about 10, so the grid area gets some 90 values: width,
    // value and variance for 30 intervals. The root is taken in single precision; in double,
    // LENWRK could come out different and with it the limit on the grid.
    const float root = std::pow(static_cast<float>(s.MAXPTS * 0.25), 1.0f / static_cast<float>(NDIM));
    LENWRK = static_cast<int>(7 * NDIM + 3 * NDIM * root);
    if (LENWRK < 10 * NDIM) {
      rt::lprint("working area too small", LENWRK, "<", 10 * NDIM);
      rt::stop(1);
    }
  }
  std::vector<double> WRKSTR(static_cast<std::size_t>(LENWRK), 0.0);
  double RELERR = 0.0, FINEST = 0.0;
  int IFAIL = 0;
  QoftIntegrand f(s);
  // Either integrator overwrites s.MINPTS, so after the call it no longer holds the requested
  // minimum.
  if (s.IMETH == 1)
    ADADET(NDIM, s.LOW, s.HIGH, s.MINPTS, s.MAXPTS, f, s.EPS, RELERR, LENWRK, WRKSTR.data(), FINEST, IFAIL);
  else
    MCINTEG_WRK(NDIM, s.LOW, s.HIGH, s.MINPTS, s.MAXPTS, f, s.EPS, RELERR, LENWRK, WRKSTR.data(), FINEST, IFAIL);
  // Swapping with an empty vector gives the memory back now; clear() would keep the capacity.
  std::vector<double>().swap(WRKSTR);
  // Codes other than 1 still leave an estimate: it is printed below and the run then returns 1.
  if (IFAIL != 0) rt::lprint("numerical integration fail=", IFAIL);
  // Bad arguments leave no estimate to print.
  if (IFAIL == 1) rt::stop(1);
  // Needed even when IFAIL is 0: MCINTEG reports widths it cannot adapt only by setting RELERR to
  // NaN.
  if (!std::isfinite(FINEST) || !std::isfinite(RELERR)) {
    rt::lprint("QOFT: the integral of", std::string(quantity_name(s.QUANT)), "is not finite");
    rt::stop(1);
  }
  if (s.COSTANTIN != 0.0) {
    // Takes off the integral of the constant over the region: COSTANTIN = 0.5 on a box of 2 by 3
    // by 4 removes 12. With two axes the measure is an area.
    double measure = 1.0;
    for (int k = 0; k < NDIM; ++k) measure *= s.HIGH[k] - s.LOW[k];
    FINEST -= s.COSTANTIN * measure;
  }
  results(s, FINEST, RELERR);

  data::SCARICA();
  out(" cpu time =" + rt::fmt_f(rt::cpu_seconds() - cpu0, 12, 2) + " sec, elapsed time =" +
      rt::fmt_f(rt::wall_seconds() - wall0, 12, 2) + " sec\n");
  // Short of the requested accuracy is not a normal end.
  return IFAIL == 0 ? 0 : 1;
}

}  // namespace karvo::qoft
