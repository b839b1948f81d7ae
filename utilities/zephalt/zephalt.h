// ZEPHALT: packs fort.3, fort.11, fort.23 and fort.28 of a closed-shell
// wavefunction with its L and P responses into one container NAME.kzv, and
// restores them from it.  Every record is copied item by item with the types
// and the exact length its layout gives, so a file of another layout stops
// the run instead of being packed into a container that restores wrong files.
#pragma once
#include <istream>

namespace karvo::zephalt {

// The whole program: one line from standard input, "PACK NAME" or
// "UNPACK NAME".  Returns 0 at the normal end; stops throw rt::Stop.
int ZEPHALT_MAIN(int argc, char** argv);
// The same with the input line read from `in`.
int ZEPHALT_RUN(std::istream& in);

}  // namespace karvo::zephalt
