// The seven drawing parameters of the streamline routines, which the
// trajectory editor resets to these defaults and then changes.
#pragma once

namespace karvo::graphics {

struct TrtParams {
  double H = 0.001;  // integration step
  double D = 0.01;   // distance between the written points of a line
  double E = 0.01;   // closure criterion
  double L = 0.1;    // length of the direction arrows
  double B = 0.03;   // half-width of the direction arrows
  double S = 1.0;    // line thickness
  float N = 0.01f;   // connection criterion
};

inline TrtParams TRT_PARAMS;

// Every parameter back to its default.
inline void reset_trt_params() { TRT_PARAMS = TrtParams{}; }

}  // namespace karvo::graphics
