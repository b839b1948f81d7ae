// WESKAR: integration of densities and response properties over atomic
// Becke cells.  The whole run, callable in process.
#pragma once

namespace karvo::weskar {

int WESKAR_MAIN(int argc, char** argv);

}  // namespace karvo::weskar
