// Definition tables of the kinds "Jednostka mikro" (structure prefix "jmi") and "Jednostka organizacji
// pozarządowych" (structure prefix "jop"), schema versions 1-0E and 1-2.
//
// Naming and lifetime follow definitions/inna/inna.h: an accessor without suffix answers the 1-0E table,
// the suffix "12" the 1-2 table; each table is built on first use inside its accessor and never changes.
// Column sets, the user-item pair, the attachment and income-tax pairs are those of Jednostka inna.
//
// The organisation kind's schemas are published as JednostkaOpWZlotych and JednostkaOpStrukturyDanychSprFin;
// their namespaces are JednostkaOrganizacjiPozarzadowejWZlotych (tns) and JednostkaOpStruktury (jop).
#pragma once

#include <vector>

#include "definitions/xmldef.h"

// ---- Namespace-prefix maps ----
// Jednostka mikro: tns (JednostkaMikroWZlotych), etd, dtsf, jin, jma, jmi.
const XmlDefPrefiksy& PrefiksyJednostkaMikro();
const XmlDefPrefiksy& PrefiksyJednostkaMikro12();
// Jednostka organizacji pozarządowych: tns (JednostkaOrganizacjiPozarzadowejWZlotych), etd, dtsf, jin, jop.
const XmlDefPrefiksy& PrefiksyJednostkaOp();
const XmlDefPrefiksy& PrefiksyJednostkaOp12();

// ---- Position trees and their pairs with the amount columns ----
// Micro balance sheet, 21 records. Both versions edit it through the 1-0E pair.
const std::vector<XmlDefPozycja>& BilansJednostkaMikro();
const XmlDefTabela& TabelaBilansJednostkaMikro();
// Micro profit and loss account, 26 records; of the schema's choice between the net results F and G, G is
// the alternative of F.
const std::vector<XmlDefPozycja>& RZiSJednostkaMikro();
const std::vector<XmlDefPozycja>& RZiSJednostkaMikro12();
const XmlDefTabela& TabelaRZiSJednostkaMikro();
const XmlDefTabela& TabelaRZiSJednostkaMikro12();
// Organisation balance sheet (33 records) and profit and loss account (40).
const std::vector<XmlDefPozycja>& BilansJednostkaOp();
const std::vector<XmlDefPozycja>& BilansJednostkaOp12();
const XmlDefTabela& TabelaBilansJednostkaOp();
const XmlDefTabela& TabelaBilansJednostkaOp12();
const std::vector<XmlDefPozycja>& RZiSJednostkaOp();
const std::vector<XmlDefPozycja>& RZiSJednostkaOp12();
const XmlDefTabela& TabelaRZiSJednostkaOp();
const XmlDefTabela& TabelaRZiSJednostkaOp12();

// ---- Attachment lists: one record each, read by nothing but the pair's place ----
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaMikro();
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaMikro12();
const XmlDefTabela& TabelaZalacznikowJednostkaMikro();
const XmlDefTabela& TabelaZalacznikowJednostkaMikro12();
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaOp();
const std::vector<XmlDefPozycja>& ZalacznikiJednostkaOp12();
const XmlDefTabela& TabelaZalacznikowJednostkaOp();
const XmlDefTabela& TabelaZalacznikowJednostkaOp12();

// ---- XmlDef vectors of the element types (index 1-0E / 1-2) ----
// Jednostka mikro
const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro();                    // 21, 48 nodes
const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro12();                  // 52, 48 nodes
const std::vector<XmlDef>& RootBilansJednostkaMikro();                          // 22
const std::vector<XmlDef>& RootBilansJednostkaMikro12();                        // 53
const std::vector<XmlDef>& RootRZiSJednostkaMikro();                            // 23
const std::vector<XmlDef>& RootRZiSJednostkaMikro12();                          // 54
const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro();    // 24
const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro12();  // 55
// Jednostka organizacji pozarządowych
const std::vector<XmlDef>& WprowadzenieJednostkaOp();               // 25, 47 nodes
const std::vector<XmlDef>& WprowadzenieJednostkaOp12();             // 56, 47 nodes
const std::vector<XmlDef>& RootBilansJednostkaOp();                 // 26
const std::vector<XmlDef>& RootBilansJednostkaOp12();               // 57
const std::vector<XmlDef>& RootRZiSJednostkaOp();                   // 27
const std::vector<XmlDef>& RootRZiSJednostkaOp12();                 // 58
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp();        // 28
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp12();      // 59
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna();    // 29
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna12();  // 60
// The Jednostka inna introduction under the organisation's own root element: 54 / 53 nodes.
const std::vector<XmlDef>& WprowadzenieOpJednostkaInna();    // 30
const std::vector<XmlDef>& WprowadzenieOpJednostkaInna12();  // 61
