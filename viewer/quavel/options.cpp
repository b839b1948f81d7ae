// The command line: quavel FILE [SIZE].
#include <cstring>

#include "viewer/quavel/quavel.h"

namespace karvo::quavel {

namespace {

// An X window's sides are 16-bit; the largest a server takes is 32767.
constexpr long kMaxSize = 32767;

// Accepts digits only, so a sign, a blank or a decimal point is refused, while "0500" gives 500. n
// is written only on success.
bool whole_number(const char* s, int& n) {
  if (*s == '\0') return false;
  long v = 0;
  for (const char* p = s; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Tested after every digit, so v never grows past 327679 and a long string of digits cannot
    // overflow it.
    if (v > kMaxSize) return false;
  }
  if (v < 1) return false;
  n = static_cast<int>(v);
  return true;
}

}  // namespace

int parse_args(Viewer& v, int argc, char** argv, Args& a) {
  std::fprintf(v.out, "quavel: molecular vibration viewer - ver 22:09 - Feb 15, 2019.\n");
  const char* self = argc > 0 ? argv[0] : "quavel";
  if (argc < 2 || argc > 3) {
    std::fprintf(v.out, "Usage: %s nome_karvo_metafile [dimwin]\n", self);
    std::fflush(v.out);
    return 1;
  }
  a.file = argv[1];
  // Set before the optional argument is read, so it stands when no size is given.
  a.size = kDefaultSize;
  if (argc == 3 && !whole_number(argv[2], a.size)) {
    std::fprintf(v.out, "quavel: window size %s is not a whole number from 1 to %ld\n", argv[2], kMaxSize);
    std::fflush(v.out);
    return 1;
  }
  // For FILE "water.out" the picture is named "water.out.ps", and the window title is the program
  // name followed by "water.out".
  v.file = a.file;
  v.eps_name = a.file + ".ps";
  v.title = std::string(self) + " " + a.file;
  std::fflush(v.out);
  return 0;
}

}  // namespace karvo::quavel
