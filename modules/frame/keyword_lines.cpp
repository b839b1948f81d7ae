/*
 * Echoes a field together with its whole input line, then ends the run through ARRESTO.
 */
#include "modules/frame/keyword_lines.h"

#include <string>

#include "modules/frame/frame.h"

namespace karvo::frame {

void NOT_A_KEYWORD(const LINEA_COMMON& r, int k) {
  out("\n PAROLA CHIAVE NON RICONOSCIUTA: " + std::string(r.field(k)) + "\n " + r.LINE + "\n");
  ARRESTO();
}

}  // namespace karvo::frame
