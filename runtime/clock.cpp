/*
 * Reads CPU and wall-clock time from the system in seconds; wall_seconds follows the real-time
 * clock, which jumps when the system time is set.
 */
#include "runtime/clock.h"

#include <sys/resource.h>
#include <time.h>

namespace karvo::rt {

double cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
         1e-6 * (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

double wall_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

}  // namespace karvo::rt
