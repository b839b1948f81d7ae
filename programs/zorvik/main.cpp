/*
 * Hands zorvik_main to run_main and returns its result as exit status.
 */
#include "programs/zorvik/zorvik.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::zorvik::zorvik_main, argc, argv); }
