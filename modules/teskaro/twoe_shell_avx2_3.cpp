// The AVX2/FMA shell-quartet kernel: the classes of share 3, in a unit of their
// own so that the shares compile side by side.
#define KARVO_KERNEL_PART 3
#include "modules/teskaro/twoe_shell_avx2.inc"
