// The streamline start list and its line-command editor.  Every streamline
// routine runs EDIT_TRT first; the seeders of the molecular and
// saddle-connection graphs fill the list directly.
//
// Index base: the list counts lines from 1, as the editor shows them; line i
// (1..NTRT) is entry i - 1 of the arrays.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace karvo::graphics {

struct TrtStartList {
  static constexpr int CAPACITY = 5000;
  static constexpr int MAX_LINES = 4999;
  int NTRT = 0;
  std::array<double, CAPACITY> X0{}, Y0{}, Z0{};
  std::array<int32_t, CAPACITY> NPL{}, KDEL{}, MPT{};
};

inline TrtStartList TRT_START_LIST;

inline constexpr char TRT_START_FILE[] = "pnt_ini_trt.txt";
// The unit R and W open the start file on, apart from the log's unit 8.
inline constexpr int TRT_START_UNIT = 12;

// Empties the list.
inline void clear_trt_start_list() { TRT_START_LIST.NTRT = 0; }

// Appends line (x, y, z, n, k, m) when the list has room; false when full.
bool add_trt_start(double x, double y, double z, int32_t n, int32_t k, int32_t m);

// The dialogue on standard input and output; returns at an empty line or at
// the end of input.  TRT_PARAMS are reset to their defaults on entry.
void EDIT_TRT();

// The listing lines of the start file, as W writes them.
std::string trt_param_line(double v, const char* label);
std::string trt_start_line(int i);

}  // namespace karvo::graphics
