// The holder is header-only data; this unit gives the library its object.
#include "analysis/graph/gs_arrays.h"
