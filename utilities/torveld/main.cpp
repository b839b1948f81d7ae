/*
 * Runs TORVELD_MAIN through rt::run_main and returns the result as exit status.
 */
#include "runtime/stop.h"
#include "utilities/torveld/torveld.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::torveld::TORVELD_MAIN, argc, argv); }
