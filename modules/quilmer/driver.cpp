/*
 * Runs the module once: a fresh run record replaces the old one, the seven units are bound to it,
 * the input is read and SUSCET does the rest. The record sits behind a function-local static, so a
 * reference taken from STATE() must not outlive the run that made it.
 */
#include <memory>

#include "modules/quilmer/quilmer.h"

namespace karvo::quilmer {

namespace {
std::unique_ptr<QSTATE>& state_ptr() {
  static std::unique_ptr<QSTATE> p = std::make_unique<QSTATE>();
  return p;
}
}  // namespace

QSTATE& STATE() { return *state_ptr(); }

const frame::MODULE_FRAME& QUILMER_FRAME() {
  using frame::AtEnd;
  static const frame::MODULE_FRAME desc{
      NAME_, VERSION, 4000, 300, frame::RealSplit::One, {}, 12,
      {{3, true, AtEnd::Keep, false},
       {11, true, AtEnd::Keep, false},
       {20, true, AtEnd::Keep, false},
       {23, false, AtEnd::Keep, false},
       {28, false, AtEnd::Keep, false},
       {27, false, AtEnd::Delete, true},
       {31, false, AtEnd::Delete, true}}};
  return desc;
}

void QUILMER_DRV(frame::Frame& fr) {
  state_ptr() = std::make_unique<QSTATE>();  // a run starts from nothing left by another
  QSTATE& q = STATE();
  q.u3 = &fr.unit(3);
  q.u11 = &fr.unit(11);
  q.u20 = &fr.unit(20);
  q.u23 = &fr.unit(23);
  q.u28 = &fr.unit(28);
  q.u27 = &fr.unit(27);
  q.u31 = &fr.unit(31);
  QUILMER_OPZ(fr, q);
  // Waits for QUILMER_OPZ, which fills the options; the frame description keeps units 23 and 28.
  if (q.opt.SOLOGAUGE) fr.set_at_end(23, frame::AtEnd::Delete);
  if (q.opt.NOGAUGE) fr.set_at_end(28, frame::AtEnd::Delete);
  SUSCET(q);
  frame::INTEGRAL_FILE::report_passes();
}

}  // namespace karvo::quilmer
