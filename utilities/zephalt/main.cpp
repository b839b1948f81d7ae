/*
 * Hands ZEPHALT_MAIN to run_main, whose result becomes the exit status.
 */
#include "runtime/stop.h"
#include "utilities/zephalt/zephalt.h"

int main(int argc, char** argv) { return karvo::rt::run_main(karvo::zephalt::ZEPHALT_MAIN, argc, argv); }
