/*
 * Passes the command line to WESKAR_MAIN through run_main, whose result becomes the exit status.
 */
#include "programs/weskar/weskar.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::weskar::WESKAR_MAIN, argc, argv); }
