// The portable shell-quartet kernel: the class table and the classes of share 0.
#define KARVO_KERNEL_PART 0
#include "modules/teskaro/twoe_shell_portable.inc"
