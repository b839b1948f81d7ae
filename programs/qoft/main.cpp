/*
 * Starts the QOFT run on standard input through run_main, whose result becomes the exit status.
 */
#include <iostream>

#include "programs/qoft/qoft.h"
#include "runtime/stop.h"

namespace {
int body(int, char**) { return karvo::qoft::QOFT_MAIN(std::cin); }
}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
