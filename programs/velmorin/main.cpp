/*
 * Passes velmorin_main to the runtime's run_main and returns its result.
 */
#include "programs/velmorin/velmorin.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::velmorin::velmorin_main, argc, argv); }
