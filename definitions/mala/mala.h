// Definition tables of the "Jednostka mała" statement kind (structure prefix "jma"), schema versions 1-0E
// and 1-2: the prefix maps and the element types' vectors that the registry binds, and the tables behind them.
//
// Every table is constant data built on first use inside its accessor; an accessor without suffix answers
// the 1-0E table, the suffix "12" the 1-2 table, and each version has its own object also where the
// content is equal. The parts written in the Jednostka inna format use the Jednostka inna trees
// (definitions/inna/inna.h) under this kind's own root elements.
#pragma once

#include <vector>

#include "definitions/xmldef.h"

// ---- Namespace-prefix maps ----
// Jednostka mała: tns (JednostkaMalaWZlotych), etd, dtsf, jin, jma.
const XmlDefPrefiksy& PrefiksyJednostkaMala();
const XmlDefPrefiksy& PrefiksyJednostkaMala12();

// ---- XmlDef vectors of the element types (index 1-0E / 1-2) ----
// Jednostka mała
const std::vector<XmlDef>& WprowadzenieJednostkaMala();                  // 8
const std::vector<XmlDef>& WprowadzenieJednostkaMala12();                // 39
const std::vector<XmlDef>& WprowadzenieMalaJednostkaInna();              // 9
const std::vector<XmlDef>& WprowadzenieMalaJednostkaInna12();            // 40
const std::vector<XmlDef>& RootBilansJednostkaMala();                    // 10
const std::vector<XmlDef>& RootBilansJednostkaMala12();                  // 41
const std::vector<XmlDef>& RootBilansMalaJednostkaInna();                // 11
const std::vector<XmlDef>& RootBilansMalaJednostkaInna12();              // 42
const std::vector<XmlDef>& RootRZiSKalkJednostkaMala();                  // 12
const std::vector<XmlDef>& RootRZiSKalkJednostkaMala12();                // 43
const std::vector<XmlDef>& RootRZiSPorJednostkaMala();                   // 13
const std::vector<XmlDef>& RootRZiSPorJednostkaMala12();                 // 44
const std::vector<XmlDef>& RootRZiSKalkMalaJednostkaInna();              // 14
const std::vector<XmlDef>& RootRZiSKalkMalaJednostkaInna12();            // 45
const std::vector<XmlDef>& RootRZiSPorMalaJednostkaInna();               // 15
const std::vector<XmlDef>& RootRZiSPorMalaJednostkaInna12();             // 46
const std::vector<XmlDef>& RootZestZmianWKapitaleMalaJednostkaInna();    // 16
const std::vector<XmlDef>& RootZestZmianWKapitaleMalaJednostkaInna12();  // 47
const std::vector<XmlDef>& RootPrzeplywyBezpMalaJednostkaInna();         // 17
const std::vector<XmlDef>& RootPrzeplywyBezpMalaJednostkaInna12();       // 48
const std::vector<XmlDef>& RootPrzeplywyPosrMalaJednostkaInna();         // 18
const std::vector<XmlDef>& RootPrzeplywyPosrMalaJednostkaInna12();       // 49
const std::vector<XmlDef>& DodatkoweInformacjeJednostkaMala();           // 19
const std::vector<XmlDef>& DodatkoweInformacjeJednostkaMala12();         // 50
const std::vector<XmlDef>& DodatkoweInformacjeMalaJednostkaInna();       // 20
const std::vector<XmlDef>& DodatkoweInformacjeMalaJednostkaInna12();     // 51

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
