// Streamlines of the vector fields of the loaded molecule, drawn into the
// graphic file: a box dialogue, the start-list editor, then for every start
// a fourth-order Runge-Kutta walk of step H along the unit field, ended by
// reaching another start, closing on its own, leaving the box, meeting a
// zero of the field, or using up its budget.  All but MG3D log each line on
// unit 8 (TRAIETT_LOG); a unit 8 that the caller has not opened is opened
// on its default file fort.8 and left open, as the caller's would be.
//
// The box V1, V2 is the caller's, may be replaced in the dialogue, and is
// handed back.  Start lines count from 1 (trt_editor.h).
#pragma once
#include <functional>

namespace karvo::graphics {

inline constexpr int TRAIETT_UNIT = 8;

void CUR3DB(const double* B, int JCMP, int METH, double* CO, double* V1, double* V2);
void CUR3DEP(const double* DEDT, double* V1, double* V2);
void MGFZDR(int JCMP, int METH, double* CO, double* V1, double* V2);
void MG3D(double* V1, double* V2);
void CUR3DSB(int JCMP, int METH, double* V1, double* V2);
void CUR3DSP(double* V1, double* V2, int KIND);

// A field in place of the kernels, for tests: F (3 values) at P, and the
// density logged beside it.  Null: the kernels.
struct StreamFieldSeam {
  std::function<void(const double* P, double* F)> field;
  std::function<double(const double* P)> density;
};
inline const StreamFieldSeam* STREAM_FIELD_SEAM = nullptr;

// Field evaluations of the last call (four per step, one per logged point).
inline long STREAM_FIELD_EVALS = 0;

}  // namespace karvo::graphics
