// Keyword lines of the module decks: a field that is no keyword and not the
// value of the keyword before it stops the run, so that a misspelt ANGSTR or
// CONVERGENZA cannot run on with the default and end normally.
#pragma once
#include "modules/frame/linea.h"

namespace karvo::frame {

// An empty line, " PAROLA CHIAVE NON RICONOSCIUTA: " and field k, the line
// it stands on, then ARRESTO.
[[noreturn]] void NOT_A_KEYWORD(const LINEA_COMMON& r, int k);

}  // namespace karvo::frame
