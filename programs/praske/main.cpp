/*
 * Passes the command line to PRASKE_MAIN through the runtime's run_main.
 */
#include "programs/praske/praske.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::praske::PRASKE_MAIN, argc, argv); }
