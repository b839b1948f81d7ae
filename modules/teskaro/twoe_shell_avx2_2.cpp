// The AVX2/FMA shell-quartet kernel: the classes of share 2, in a unit of their
// own so that the shares compile side by side.
#define KARVO_KERNEL_PART 2
#include "modules/teskaro/twoe_shell_avx2.inc"
