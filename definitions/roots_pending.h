// Definition tables of the kinds "Jednostka mała", "Jednostka mikro" and "Jednostka organizacji
// pozarządowych" that the registry binds to its element types and statement definitions.
//
// The namespace-prefix maps are complete. The XmlDef vectors of the element types are defined by each
// kind's own folder (definitions/mala); where a kind's tables are not written yet a weak placeholder in
// roots_pending.cpp answers an empty vector, so an element type of such a kind has no records (no pages,
// no grid, no subtree in a document), until the kind's folder defines the same function.
//
// Naming follows definitions/inna/inna.h: an accessor without suffix answers the 1-0E table, the suffix
// "12" the 1-2 table. Each table is built on first use inside its accessor.
#pragma once

#include <vector>

#include "definitions/xmldef.h"

// ---- Namespace-prefix maps ----
// Jednostka mała: tns (JednostkaMalaWZlotych), etd, dtsf, jin, jma.
const XmlDefPrefiksy& PrefiksyJednostkaMala();
const XmlDefPrefiksy& PrefiksyJednostkaMala12();
// Jednostka mikro: tns (JednostkaMikroWZlotych), etd, dtsf, jin, jma, jmi.
const XmlDefPrefiksy& PrefiksyJednostkaMikro();
const XmlDefPrefiksy& PrefiksyJednostkaMikro12();
// Jednostka organizacji pozarządowych: tns (JednostkaOrganizacjiPozarzadowejWZlotych), etd, dtsf, jin, jop.
const XmlDefPrefiksy& PrefiksyJednostkaOp();
const XmlDefPrefiksy& PrefiksyJednostkaOp12();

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
// Jednostka mikro
const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro();                    // 21
const std::vector<XmlDef>& InformacjeOgolneJednostkaMikro12();                  // 52
const std::vector<XmlDef>& RootBilansJednostkaMikro();                          // 22
const std::vector<XmlDef>& RootBilansJednostkaMikro12();                        // 53
const std::vector<XmlDef>& RootRZiSJednostkaMikro();                            // 23
const std::vector<XmlDef>& RootRZiSJednostkaMikro12();                          // 54
const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro();    // 24
const std::vector<XmlDef>& InformacjeUzupelniajaceDoBilansuJednostkaMikro12();  // 55
// Jednostka organizacji pozarządowych
const std::vector<XmlDef>& WprowadzenieJednostkaOp();               // 25
const std::vector<XmlDef>& WprowadzenieJednostkaOp12();             // 56
const std::vector<XmlDef>& RootBilansJednostkaOp();                 // 26
const std::vector<XmlDef>& RootBilansJednostkaOp12();               // 57
const std::vector<XmlDef>& RootRZiSJednostkaOp();                   // 27
const std::vector<XmlDef>& RootRZiSJednostkaOp12();                 // 58
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp();        // 28
const std::vector<XmlDef>& InformacjaDodatkowaJednostkaOp12();      // 59
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna();    // 29
const std::vector<XmlDef>& DodatkoweInformacjeOpJednostkaInna12();  // 60
const std::vector<XmlDef>& WprowadzenieOpJednostkaInna();           // 30
const std::vector<XmlDef>& WprowadzenieOpJednostkaInna12();         // 61
