// The header's printouts are made by the printing layer, which lies above this one: it installs its two
// entries when the module is loaded, and the header's print methods call them. Without them the print
// methods refuse with E_NOTIMPL.
#pragma once

#include "platform/com/com.h"

class CCoSprawozdanieFinHeader;

struct HeaderPrintouts {
  // DrukujNaglowek: S_FALSE once the printout was handed over, else a failure with error information.
  HRESULT (*header)(CCoSprawozdanieFinHeader& header);
  // DrukujElement: S_OK once handed over, also when there is nothing of the part to print; else a
  // failure with error information.
  HRESULT(*element)
  (CCoSprawozdanieFinHeader& header, LONG part, LONG batch, LONG copies, LONG templateType, LONG templateId,
   BSTR printer, DATE printDate);
};

// printouts must outlive the module's objects (a constant of the installing layer).
void InstallHeaderPrintouts(const HeaderPrintouts* printouts);
const HeaderPrintouts* InstalledHeaderPrintouts();
