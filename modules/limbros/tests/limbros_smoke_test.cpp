/*
 * Registers one test that passes whenever the test binary builds and starts.
 */
#include <gtest/gtest.h>
TEST(LimbrosSmoke, Placeholder) { SUCCEED(); }
