// WESKAR's tensors at the points of a point list: NIMS (the shielding of
// the induced current, Biot-Savart about the point) and NIES (the field of
// the electric first-order density), integrated over the Becke cells of
// the nuclei and, for NIMS, a cell of the point's own.  The point-list
// reader, and the tensor file that VELMORIN reads back.
//
// Points count from 0 in C++; messages and files number them from 1.
// Tensors 3 x 3 by columns, element (a, b) of point p at 9 p + a + 3 b.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/protect.h"
#include "runtime/unitfile.h"

namespace karvo::weskar {

struct NisPoints {
  int count = 0;             // candidates of the counting pass
  int NPTS = 0;              // kept: farther than 0.001 bohr from every nucleus
  bool unformatted = false;  // the list was one unit-file record
  std::vector<double> NIS_POINTS;  // (3, NPTS), bohr
};

// Reads FILE (trailing blanks are not part of the name) and prints the
// count line and " Nucleus Independent points are"; returns NPTS.
int HMPNTS(const std::string& FILE, NisPoints& pts);

// A NIS_FILE written under its temporary name; it takes its own name at
// commit(), at the normal end of the run, and is dropped on a stop.
class NisFile {
 public:
  void open(const std::string& name, bool unformatted, const char* who);
  bool unformatted() const { return unformatted_; }
  std::string& text() { return text_; }
  rt::UnitFile& unit() { return unit_; }
  // Puts the text into the temporary (formatted form); the name still waits.
  void finish();
  void commit();
  bool is_open() const { return unformatted_ ? unit_.is_open() : bool(path_); }

 private:
  bool unformatted_ = false;
  std::string name_;
  std::string text_;
  std::unique_ptr<rt::ProtectedPath> path_;
  rt::UnitFile unit_;
};

void NIMS_DRV(int BCKtype, int JCMP, int METH, const std::array<double, 3>& CO, int VERBOSE,
              const std::string& FILE, NisFile& out);
void NIES_DRV(int BCKtype, int VERBOSE, const std::string& FILE, NisFile& out);

}  // namespace karvo::weskar
