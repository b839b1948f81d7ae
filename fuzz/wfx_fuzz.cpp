// skarvelin's .wfx reader: the first pass for the counts, their checks, the
// arrays they size, the body and the perturbed blocks, as skarvelin reads
// them before it writes anything.  Input: the .wfx file.
#include "converters/skarvelin/skarvelin.h"
#include "fuzz/fuzz_support.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("wfx");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("in.wfx", in.part(true));
  try {
    data::FreeInp reader(10000);
    skarvelin::WfxFile wfx("in.wfx", reader);
    skarvelin::Wavefunction w;
    skarvelin::Counts& n = w.n;
    skarvelin::read_nnuc(wfx, n);
    skarvelin::read_other_counts(wfx, n);
    skarvelin::check_counts(n);
    skarvelin::allocate_body(w);
    wfx.rewind();
    skarvelin::READ_WFX_BODY(wfx, w, true);
    skarvelin::check_spins(w);
    if (n.NPERT != 0)
      for (int c = 0; c < skarvelin::NPERT_BLOCKS; ++c)
        skarvelin::READ_PERT_WFX(wfx, n.NPRIM, n.NMO, w.C1[c], true, skarvelin::PERT_TAGS[c]);
  } catch (const rt::Stop&) {
  }
  return 0;
}
