/*
 * Passes the command line to skarvelin_main through run_main, whose result is returned.
 */
#include "converters/skarvelin/skarvelin.h"
#include "runtime/stop.h"

int main(int argc, char** argv) {
  return karvo::rt::run_main(karvo::skarvelin::skarvelin_main, argc, argv);
}
