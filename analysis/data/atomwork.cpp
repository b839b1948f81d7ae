/*
 * Sizes the calling thread's arrays to the loaded atom count and turns allocation failures into
 * status codes, so that callers can report them instead of catching exceptions.
 */
#include "analysis/data/atomwork.h"

#include <new>
#include <stdexcept>

#include "analysis/data/vespilo.h"

namespace karvo::data {

namespace {

int allocate(std::vector<double>& v, std::size_t n) {
  if (n > ATOM_WORK_LIMIT) return 1;
  try {
    v.assign(n, 0.0);
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const std::length_error&) {
    return 1;
  }
}

}  // namespace

void prepare_atom_work() {
  AtomWork& w = ATOM_WORK;
  const int natom = VESPILO.counts.NATOM;
  const std::size_t n = natom > 0 ? std::size_t(natom) : 0;
  // All four are requested before any status is looked at.
  w.stat[0] = allocate(w.tens, 36 * n);
  w.stat[1] = allocate(w.vec, 12 * n);
  w.stat[2] = allocate(w.r3, n);
  w.stat[3] = allocate(w.r5, n);
  const bool ok = w.stat[0] == 0 && w.stat[1] == 0 && w.stat[2] == 0 && w.stat[3] == 0;
  // After a failure the -1 differs from the loaded count, so the next atom_work_ready call tries
  // the allocation again.
  w.natom = ok ? natom : -1;
}

bool atom_work_ready() {
  if (ATOM_WORK.natom != VESPILO.counts.NATOM) prepare_atom_work();
  return ATOM_WORK.natom == VESPILO.counts.NATOM;
}

}  // namespace karvo::data
