/*
 * Hands the command line to DUNVEX_MAIN through the runtime's run_main wrapper.
 */
#include "programs/dunvex/dunvex.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::dunvex::DUNVEX_MAIN, argc, argv); }
