#pragma once

namespace karvo::rt {
// CPU time of the process (user plus system), seconds.
double cpu_seconds();
// Wall-clock time, seconds since an arbitrary epoch.
double wall_seconds();
}  // namespace karvo::rt
