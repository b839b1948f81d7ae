// Helpers shared by the loader's readers; not part of the module's interface.
#pragma once
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace karvo::rt {
class UnitFile;
}

namespace karvo::data::detail {

// One line on standard output.
inline void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

inline std::size_t ext(int n) { return n > 0 ? std::size_t(n) : 0; }

// Allocation status as Fortran's STAT= gives it: 0 on success.
template <class T>
int alloc(std::vector<T>& v, std::size_t n, const T& fill = T()) {
  try {
    v.assign(n, fill);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const std::length_error&) {
    return 1;
  }
}

template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// From just after the basis-function records of fort.3: passes over the
// symmetry section and the records it counts, and reads K5 (the unit is left
// after the K5 record).  Counts that would skip backwards stop the run.
int skip_symmetry(rt::UnitFile& u3, int nbasis);

// Bytes of a unit's file; the file is open, so its size is there to take.
uint64_t file_bytes(const rt::UnitFile& u);

}  // namespace karvo::data::detail
