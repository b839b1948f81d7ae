/*
 * Passes the command line to korve_main by way of run_main.
 */
#include "converters/korve/korve.h"
#include "runtime/stop.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::korve::korve_main, argc, argv); }
