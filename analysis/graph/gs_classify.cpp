/*
 * Turns the eigenvalues of a point's Jacobian into rank, signature, class code and letter, and
 * formats the listing lines from the result. Both classifiers pass real eigenvalues through one
 * shared counter and then build the code from r and s; they part ways on a single counted
 * eigenvalue and on a complex pair. No state is kept between calls.
 */
#include "analysis/graph/gs_classify.h"

#include <cmath>

#include "runtime/format.h"

namespace karvo::graph {

namespace {

// An eigenvalue counts in the rank r when its magnitude passes EPS_RANK, and
// then adds its sign to s (a zero counted value, for EPS_RANK < 0, as -1).
void count_eigenvalue(GsClass& c, double w, double EPS_RANK) {
  if (std::fabs(w) > EPS_RANK) {
    ++c.r;
    c.s += w > 0.0 ? 1 : -1;
  }
}

}  // namespace

char gs_class_letter(int code) {
  switch (code) {
    case 0: return 'B';
    case 11: case -11: case 20: case 22: case -22: case 31: case -31: return 'S';
    case 33: return 'm';
    case -33: return 'M';
    case 200: case 300: case -300: return 'P';
    case 299: case 399: case -399: return 'D';
    default: return '?';
  }
}

GsClass GS_POINT_CLASS(double W1, double W2, double W3, bool complex, double EPS_RANK,
                       double curlB) {
  GsClass c;
  auto count = [&](double w) { count_eigenvalue(c, w, EPS_RANK); };
  if (!complex) {
    // For 0.5, 0.2, -0.3 with EPS_RANK 1e-6, r is 3 and s is 1, so the code is 31 and the letter
    // S.
    count(W1);
    count(W2);
    count(W3);
    // Every (r, s) of three real eigenvalues has its code, sign(s) (10 r + |s|).
    c.code = (c.s < 0 ? -1 : 1) * (10 * c.r + std::abs(c.s));
  } else {
    count(W1);
    // W2 and W3 bypass the counter, so s keeps the sign of W1 alone. Either part above EPS_RANK
    // makes the pair count as two.
    const bool pair = std::fabs(W2) > EPS_RANK || std::fabs(W3) > EPS_RANK;
    if (!pair) {
      c.code = c.r == 0 ? 0 : 999;
    } else {
      c.r += 2;
      // A curlB of exactly zero, or NaN, leaves the sense undecided and ends in 999. With W1 =
      // -0.4 and curlB < 0 the code is -(300 + 99) = -399, letter D.
      const int turn = curlB > 0.0 ? 0 : (curlB < 0.0 ? 99 : -1);
      if (turn < 0)
        c.code = 999;
      else if (c.r == 2)
        c.code = 200 + turn;
      else
        c.code = c.s * (300 + turn);
    }
  }
  c.letter = gs_class_letter(c.code);
  return c;
}

GsClass mg_point_class(double W1, double W2, double W3, bool complex, double EPS_RANK) {
  GsClass c;
  auto count = [&](double w) { count_eigenvalue(c, w, EPS_RANK); };
  if (!complex) {
    count(W1);
    count(W2);
    count(W3);
    // Rank 1 is caught first, because the formula would give 11 or -11, which the letter table
    // reads as S.
    c.code = c.r == 1 ? 999 : (c.s < 0 ? -1 : 1) * (10 * c.r + std::abs(c.s));
    c.letter = gs_class_letter(c.code);
    return c;
  }
  count(W1);
  if (std::fabs(W2) > EPS_RANK || std::fabs(W3) > EPS_RANK) {
    c.r += 2;
    c.code = c.r == 2 ? 2 : (W1 > 0.0 ? 3 : -3);
    // The letter is set here because gs_class_letter has no case for 2, 3 or -3.
    c.letter = c.r == 2 ? 'V' : 'X';
  } else {
    c.code = c.r == 0 ? 0 : 999;
    c.letter = c.r == 0 ? 'B' : '?';
  }
  return c;
}

double gs_curl_b(const double* jac, const double* B) {
  // For J = (-y, x, 0) and B = (0, 0, 1) the last term is 1 - (-1) = 2, which GS_POINT_CLASS takes
  // as P.
  auto d = [&](int i, int j) { return jac[i + 3 * j]; };
  return (d(2, 1) - d(1, 2)) * B[0] + (d(0, 2) - d(2, 0)) * B[1] + (d(1, 0) - d(0, 1)) * B[2];
}

std::string gs_listing_header() {
  return "| P Au E     X        Y        Z    ( r, s)   lambda_1    lambda_2    lambda_3\n";
}

std::string gs_listing_line(const GsClass& c, bool complex, int status, const double* xyz,
                            double W1, double W2, double W3) {
  const std::string label = std::string("| ") + c.letter + " ";
  if (!complex)
    return rt::ff("(2A,I2,3F9.4,A,I2,A,I2,A,3E12.4)", label, "RR", status, xyz[0], xyz[1], xyz[2],
                  " (", c.r, ",", c.s, ")", W1, W2, W3);
  return rt::ff("(2A,I2,3F9.4,A,I2,A,I2,A,E12.4,A,2E11.4,A)", label, "RC", status, xyz[0], xyz[1],
                xyz[2], " (", c.r, ",", c.s, ")", W1, "(", W2, W3, "i)");
}

}  // namespace karvo::graph
