/*
 * Runs the ZIMP dialogue on standard input and returns run_main's result as exit status.
 */
#include <iostream>

#include "programs/zimp/zimp.h"
#include "runtime/stop.h"

namespace {
int body(int, char**) { return karvo::zimp::ZIMP_MAIN(std::cin); }
}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
