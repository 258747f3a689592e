// Where the database keeps a part's stored XML: not in its element row but in a table of pieces keyed by
// the element, so that a change of the row's other columns never rewrites the part. The host's data layer
// makes the table and reads and writes the parts through it; the module reads them by element.
#pragma once

#include "platform/ado/ado.h"

// Pieces of 1 MiB: an even size, so that the UTF-16 units of the stored form never straddle two pieces.
inline constexpr AdoPiecedColumn kStoredPartPieces = {
    L"es_SprawozdanieFinElement", L"sfe_Id",     L"sfe_XML",   L"es_SprawozdanieFinElementXml",
    L"sfex_IdElementu",           L"sfex_Numer", L"sfex_Dane", size_t(1) << 20};
