// Definition tables of the "Jednostka mała" statement kind (structure prefix "jma"), schema versions 1-0E
// and 1-2, beyond the accessors of the element types' vectors (definitions/roots_pending.h), which the
// files of this folder define.
//
// Every table is constant data built on first use inside its accessor; an accessor without suffix answers
// the 1-0E table, the suffix "12" the 1-2 table, and each version has its own object also where the
// content is equal. The parts written in the Jednostka inna format use the Jednostka inna trees
// (definitions/inna/inna.h) under this kind's own root elements.
#pragma once

#include <vector>

#include "definitions/xmldef.h"

// ---- Position trees ----
// Balance sheet, 57 records, root "jma:BilansJednostkaMala".
const std::vector<XmlDefPozycja>& BilansJednostkaMala();
const std::vector<XmlDefPozycja>& BilansJednostkaMala12();
// Profit and loss by function of expenses (42 records, ids 1-26) and comparative (49 records, ids 27-61):
// the ids of the two trees never overlap, as the host's source data names positions by id.
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaMala();
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaMala12();
const std::vector<XmlDefPozycja>& RZiSPorJednostkaMala();
const std::vector<XmlDefPozycja>& RZiSPorJednostkaMala12();
// Income-tax reconciliation in thousands (25 records), only of the Jednostka inna format in 1-0E.
const std::vector<XmlDefPozycja>& PodatekDochodowyTys();

// ---- Column sets ----
// Income-tax reconciliation in thousands: whole numbers instead of amounts.
const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowegoTys();

// ---- Table pairs ----
const XmlDefTabela& TabelaBilansJednostkaMala();
const XmlDefTabela& TabelaBilansJednostkaMala12();
const XmlDefTabela& TabelaRZiSKalkJednostkaMala();
const XmlDefTabela& TabelaRZiSKalkJednostkaMala12();
const XmlDefTabela& TabelaRZiSPorJednostkaMala();
const XmlDefTabela& TabelaRZiSPorJednostkaMala12();
const XmlDefTabela& TabelaPodatkuDochodowegoTys();
