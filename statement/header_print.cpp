#include "statement/header_print.h"

namespace {

// Constant-initialised, so that it is set whatever order the layers' static initialisers run in.
const HeaderPrintouts* installed = nullptr;

}  // namespace

void InstallHeaderPrintouts(const HeaderPrintouts* printouts) { installed = printouts; }

const HeaderPrintouts* InstalledHeaderPrintouts() { return installed; }
