// The AVX2/FMA shell-quartet kernel: the class table and the classes of share 0.
#define KARVO_KERNEL_PART 0
#include "modules/teskaro/twoe_shell_avx2.inc"
