// Definition tables of the kind "Jednostka mała" that the registry binds to its element types and
// statement definitions.
//
// The namespace-prefix maps are complete. The XmlDef vectors of the element types are placeholders: until a
// kind's own tables are written they answer an empty vector, so an element type of such a kind has no
// records (no pages, no grid, no subtree in a document). Every accessor here is a weak definition: the
// kind's own folder (definitions/mala) replaces one by defining the same function.
//
// Naming follows definitions/inna/inna.h: an accessor without suffix answers the 1-0E table, the suffix
// "12" the 1-2 table. Each table is built on first use inside its accessor.
#pragma once

#include <vector>

#include "statement/xmldef.h"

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
