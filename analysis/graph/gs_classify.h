// Class of a stored stagnation or critical point from the eigenvalues of the
// field's Jacobian there: rank r and signature s of the eigenvalues whose
// magnitude exceeds EPS_RANK; for a complex pair the sign of (curl J) . B
// tells the paratropic points (P) from the diatropic ones (D).
#pragma once
#include <string>

namespace karvo::graph {

struct GsClass {
  int r = 0;
  int s = 0;       // for a complex pair the sign of the real eigenvalue only
  int code = 0;    // GS_POINT_CLASS
  char letter = 'B';
};

// W1 >= W2 >= W3 when real; with complex set, W1 real and W2 +- i W3 the pair.
GsClass GS_POINT_CLASS(double W1, double W2, double W3, bool complex, double EPS_RANK,
                       double curlB);

// The critical-point search's variant, no curl: one counted real eigenvalue
// gives 999, and a complex pair is 2 (rank 2, letter V) or 3 / -3 by the
// sign of W1 (rank 3, letter X).
GsClass mg_point_class(double W1, double W2, double W3, bool complex, double EPS_RANK);

// Letter of a class code: B S m M P D, '?' for 999 and unknown codes.
char gs_class_letter(int code);

// (curl J) . B from the Jacobian, element (i, j) = dJi/dxj at i + 3 j.
double gs_curl_b(const double* jac, const double* B);

// "| P Au E ..." header printed once above the listing lines.
std::string gs_listing_header();
// Listing line of a classified point (with its newline): the "RR" layout for
// three real eigenvalues, "RC" for a complex pair.
std::string gs_listing_line(const GsClass& c, bool complex, int status, const double* xyz,
                            double W1, double W2, double W3);

}  // namespace karvo::graph
