// Classes of stored points by the eigenvalues of the Jacobian, and the
// listing lines in both layouts.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/graph/gs_classify.h"

namespace karvo::graph {
namespace {

// One expected classification. For a complex case w1 is the real eigenvalue and w2, w3 are the
// real and imaginary part of the pair. r counts the eigenvalues above the threshold, s is the
// positive ones minus the negative ones.
struct ClassCase {
  double w1, w2, w3;
  bool complex;
  double curl;
  int r, s, code;
  char letter;
};

// Real codes are 10 * r + |s| with the sign of s, so r = 3, s = -1 gives -31. Complex codes have r
// as the hundreds digit, the sign of s, and end in 00 or 99 for positive or negative curl. Zero
// curl or a complex rank of 1 gives 999.
TEST(GsClassify, CodesOfTheScheme) {
  const ClassCase cases[] = {
      {0.5, -0.2, 1e-9, false, 0, 2, 0, 20, 'S'},
      {3, 2, 1, false, 0, 3, 3, 33, 'm'},
      {-1, -2, -3, false, 0, 3, -3, -33, 'M'},
      {1e-6, 0, -1e-6, false, 0, 0, 0, 0, 'B'},
      {2, 1, -3, false, 0, 3, 1, 31, 'S'},
      {2, -1, -3, false, 0, 3, -1, -31, 'S'},
      {1, 1e-7, -1e-7, false, 0, 1, 1, 11, 'S'},
      {1e-7, 0, -1, false, 0, 1, -1, -11, 'S'},
      {1, 2, 0, false, 0, 2, 2, 22, 'S'},
      {0, -1, -2, false, 0, 2, -2, -22, 'S'},
      {-0.3, 0.1, 0.2, true, 0.05, 3, -1, -300, 'P'},
      {-0.3, 0.1, 0.2, true, -0.05, 3, -1, -399, 'D'},
      {0.3, 0.1, 0.2, true, 0.05, 3, 1, 300, 'P'},
      {0.3, 0.1, 0.2, true, -0.05, 3, 1, 399, 'D'},
      {1e-7, 0.1, 0.2, true, 0.05, 2, 0, 200, 'P'},
      {1e-7, 0.0, 0.2, true, -1e-30, 2, 0, 299, 'D'},
      {1e-7, 0.1, 0.2, true, 0.0, 2, 0, 999, '?'},
      {-0.3, 0.1, 0.2, true, 0.0, 3, -1, 999, '?'},
      {0.4, 1e-7, 1e-8, true, 0.05, 1, 1, 999, '?'},
      {-0.4, 0, 1e-6, true, -0.05, 1, -1, 999, '?'},
      {1e-7, 1e-7, 1e-6, true, 1.0, 0, 0, 0, 'B'},
  };
  for (const ClassCase& c : cases) {
    // The threshold is strict: 1e-6 against 1e-6 does not count. The last row also rules out a
    // test on the modulus of the pair, since sqrt(1e-14 + 1e-12) is about 1.005e-6 and would pass.
    // The curl has no threshold, as -1e-30 still selects 299.
    const GsClass g = GS_POINT_CLASS(c.w1, c.w2, c.w3, c.complex, 1e-6, c.curl);
    EXPECT_EQ(g.code, c.code) << c.w1 << " " << c.w2 << " " << c.w3 << " " << c.curl;
    EXPECT_EQ(g.r, c.r) << c.code;
    EXPECT_EQ(g.s, c.s) << c.code;
    EXPECT_EQ(g.letter, c.letter) << c.code;
    EXPECT_EQ(gs_class_letter(c.code), c.letter);
  }
}

// The critical-point search's variant: no code for rank 1, the complex
// codes 2, 3, -3 by the real eigenvalue alone.
TEST(GsClassify, CriticalPointSearchCodes) {
  // curl stays 0 in these rows because mg_point_class takes no curl argument.
  const ClassCase cases[] = {
      {0.5, -0.2, 1e-9, false, 0, 2, 0, 20, 'S'},
      {2, -1, -3, false, 0, 3, -1, -31, 'S'},
      {3, 2, 1, false, 0, 3, 3, 33, 'm'},
      {-1, -2, -3, false, 0, 3, -3, -33, 'M'},
      {1, 1e-7, -1e-7, false, 0, 1, 1, 999, '?'},
      {1e-7, 0, -1, false, 0, 1, -1, 999, '?'},
      {1e-7, 0, -1e-7, false, 0, 0, 0, 0, 'B'},
      {-0.3, 0.1, 0.2, true, 0, 3, -1, -3, 'X'},
      {0.3, 0.1, 0.2, true, 0, 3, 1, 3, 'X'},
      {1e-7, 0.0, 0.2, true, 0, 2, 0, 2, 'V'},
      {-0.4, 1e-7, 1e-8, true, 0, 1, -1, 999, '?'},
      {1e-7, 1e-7, 1e-6, true, 0, 0, 0, 0, 'B'},
  };
  for (const ClassCase& c : cases) {
    const GsClass g = mg_point_class(c.w1, c.w2, c.w3, c.complex, 1e-6);
    EXPECT_EQ(g.code, c.code) << c.w1 << " " << c.w2 << " " << c.w3;
    EXPECT_EQ(g.r, c.r) << c.code;
    EXPECT_EQ(g.s, c.s) << c.code;
    EXPECT_EQ(g.letter, c.letter) << c.code;
  }
}

// The thresholds rise within the loop, so the rank may stay or fall but not grow. Several of them
// fall between the eigenvalue sizes, and 1e-3 equals one exactly.
TEST(GsClassify, ALargerThresholdOnlyLowersTheRank) {
  const double w[][3] = {{0.5, -0.2, 1e-3}, {2, 1, -3}, {-0.3, 0.1, 0.2}};
  for (int complex = 0; complex < 2; ++complex)
    for (const auto& v : w) {
      // Starts above the highest possible rank, 3, so the first comparison passes.
      int last = 4;
      for (double eps : {1e-9, 1e-3, 0.15, 0.25, 0.35, 10.0}) {
        const GsClass g = GS_POINT_CLASS(v[0], v[1], v[2], complex, eps, 0.1);
        EXPECT_LE(g.r, last);
        last = g.r;
      }
      EXPECT_EQ(GS_POINT_CLASS(v[0], v[1], v[2], complex, 10.0, 0.1).code, 0);
    }
}

TEST(GsClassify, CurlAlongTheFieldFromTheJacobian) {
  // J = w x r + a symmetric part: curl J = 2 w.
  const double w[3] = {0.3, -0.7, 1.1}, B[3] = {0.6, 0.0, 0.8};
  // Column-major: jac[i + 3 * j] is the derivative of J_i along x_j. The symmetric part cancels in
  // the curl, which takes differences of mirrored elements.
  double jac[9] = {0.2, 0.1, -0.4, 0.1, 0.5, 0.3, -0.4, 0.3, -0.1};
  jac[1 + 3 * 0] += w[2], jac[0 + 3 * 1] -= w[2];
  jac[0 + 3 * 2] += w[1], jac[2 + 3 * 0] -= w[1];
  jac[2 + 3 * 1] += w[0], jac[1 + 3 * 2] -= w[0];
  // B has unit length and no y component, so w[1] drops out and the expected value is 2 * (0.18 +
  // 0.88) = 2.12.
  EXPECT_NEAR(gs_curl_b(jac, B), 2 * (0.3 * 0.6 + 1.1 * 0.8), 1e-15);
}

// Reference lines: gfortran 12 on the same items and edit descriptors,
//   write(*,'(2A,I2,3F9.4,A,I2,A,I2,A,3E12.4)') ...
//   write(*,'(2A,I2,3F9.4,A,I2,A,I2,A,E12.4,A,2E11.4,A)') ...
TEST(GsClassify, ListingLinesAsGfortranWritesThem) {
  struct LineCase {
    GsClass c;
    bool complex;
    int status;
    double xyz[3], w[3];
    const char* want;
  };
  // Edge cases of the edit descriptors: -123.4567 fills its nine columns and touches the status
  // digit, 1e-5 prints as 0.0000, and 4.5e-120 loses the letter E because its exponent, -119,
  // needs three digits.
  const LineCase cases[] = {
      {{2, 0, 20, 'S'}, false, 0, {1.25, -0.5, 12.3456789}, {0.5, -0.2, 1e-9},
       "| S RR 0   1.2500  -0.5000  12.3457 ( 2, 0)  0.5000E+00 -0.2000E+00  0.1000E-08\n"},
      {{3, -3, -33, 'M'}, false, 1, {-123.4567, 0, 1e-5}, {-1e-3, -2.5e2, -3.75e7},
       "| M RR 1-123.4567   0.0000   0.0000 ( 3,-3) -0.1000E-02 -0.2500E+03 -0.3750E+08\n"},
      {{3, -1, -300, 'P'}, true, 0, {0.1, 0.2, -0.3}, {-0.3, 0.1, 0.2},
       "| P RC 0   0.1000   0.2000  -0.3000 ( 3,-1) -0.3000E+00( 0.1000E+00 0.2000E+00i)\n"},
      {{1, 1, 999, '?'}, true, 1, {-9.87654, 5, 0}, {4.5e-120, -1e-7, 3.25e-9},
       "| ? RC 1  -9.8765   5.0000   0.0000 ( 1, 1)  0.4500-119(-0.1000E-06 0.3250E-08i)\n"},
  };
  for (const LineCase& c : cases)
    EXPECT_EQ(gs_listing_line(c.c, c.complex, c.status, c.xyz, c.w[0], c.w[1], c.w[2]), c.want);
  EXPECT_EQ(gs_listing_header(),
            "| P Au E     X        Y        Z    ( r, s)   lambda_1    lambda_2    lambda_3\n");
}

}  // namespace
}  // namespace karvo::graph
