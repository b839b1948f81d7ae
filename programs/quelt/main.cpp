/*
 * Runs quelt_main through run_main, whose result becomes the exit status.
 */
#include "programs/quelt/quelt.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::quelt::quelt_main, argc, argv); }
