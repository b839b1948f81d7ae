#include "modules/frame/onelabels.h"

#include <memory>
#include <string>

#include "modules/frame/frame.h"

namespace karvo::frame {

void CHECK_ONE_BLOCKS(INTEGRAL_FILE& f, const MOLSYM& s, const rt::UnitFile& mol) {
  static const char* const BLOCK[3] = {"OVERLAP", "ENERGIA CINETICA", "ENERGIA POTENZIALE"};
  auto refuse = [&](int op) {
    ARRESTO("INTFILE: IL BLOCCO MONOELETTRONICO DI " + std::string(BLOCK[op]) + " DI " + f.head().name() +
            " NON CORRISPONDE A BASE E GRUPPO DI " + mol.name());
  };
  // No integral file can hold the labels of more functions or operations.
  if (s.NOPS > ONE_MAXIMAGES || s.NBASIS > INT_MAXFN) refuse(0);
  const BFMAP_TABLE m = BFMAP_OF(s);
  // The record the walk makes, and the one on file.
  const auto want = std::make_unique<ONE_RECORD>();
  const auto got = std::make_unique<ONE_RECORD>();
  f.rewind();
  for (int op = 0; op < 3; ++op)
    ONE_LABEL_WALK(m, *want, [&](int last) {
      if (!f.try_read_one_raw(*got) || got->NUM != want->NUM || (got->LAST != 0) != (last != 0)) refuse(op);
      for (int k = 0; k < want->NUM; ++k)
        if (got->LAB[std::size_t(k)] != want->LAB[std::size_t(k)]) refuse(op);
    });
  f.rewind();
}

}  // namespace karvo::frame
