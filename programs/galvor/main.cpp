/*
 * Runs GALVOR_MAIN through run_main and returns its result as exit status.
 */
#include "programs/galvor/galvor.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::galvor::GALVOR_MAIN, argc, argv); }
