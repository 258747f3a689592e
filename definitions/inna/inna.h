// Definition tables of the "Jednostka inna" statement kind (structure prefix "jin"), schema versions
// 1-0E and 1-2.
//
// Every table is constant data built on first use inside its accessor (a function-local static), so no
// table depends on the construction order of translation units; the references stay valid until the
// module unloads. Tables refer to one another only through these accessors, never to single records.
//
// Naming: an accessor without suffix answers the 1-0E table; the same name with the suffix "12" answers
// the 1-2 table. Each version has its own object even where the content is the same.
//
// Kinds of tables:
//   Prefiksy*                 namespace URI -> prefix map
//   Kolumny*                  column sets (XmlDefKolumna)
//   <name>JednostkaInna, Lista*, PodatekDochodowy   position trees (XmlDefPozycja), root record first
//   Tabela*                   table pairs {position vector, column set}
//   Root*, Wprowadzenie*, DodatkoweInformacje*      XmlDef vectors that element types point to
//
// The 1-2 accessors marked "[12 tree file]" are defined in definitions/inna/*_12.cpp, where the 1-2 part
// has content of its own. The other 1-2 tables are built beside their 1-0E twins, from the same builder
// with the version's changes applied (prefix map, columns, balance sheet, profit and loss, changes in
// equity, cash flows).
#pragma once

#include <vector>

#include "definitions/xmldef.h"

// ---- Namespace-prefix maps (4 entries: tns, etd, dtsf, jin) ----
const XmlDefPrefiksy& PrefiksyJednostkaInna();
const XmlDefPrefiksy& PrefiksyJednostkaInna12();

// ---- Column sets ----
// Amounts of the position grids: title, tag, KwotaA, KwotaB, KwotaB1. Shared by every amount pair of the
// version, of every statement kind.
const std::vector<XmlDefKolumna>& KolumnyKwot();
const std::vector<XmlDefKolumna>& KolumnyKwot12();
// User items of the introduction (title, description).
const std::vector<XmlDefKolumna>& KolumnyPozycjiUzytkownika();
const std::vector<XmlDefKolumna>& KolumnyPozycjiUzytkownika12();
// Attachments list (description, file name, file contents, local path).
const std::vector<XmlDefKolumna>& KolumnyZalacznikow();
const std::vector<XmlDefKolumna>& KolumnyZalacznikow12();
// Income-tax reconciliation (10 columns).
const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowego();
const std::vector<XmlDefKolumna>& KolumnyPodatkuDochodowego12();

// ---- Position vectors ----
// The user-item list has items, not positions: empty in both versions.
const std::vector<XmlDefPozycja>& ListaPozycjiUzytkownika();
const std::vector<XmlDefPozycja>& ListaPozycjiUzytkownika12();
// Balance sheet, 161 records, root "Bilans".
const std::vector<XmlDefPozycja>& BilansJednostkaInna();
const std::vector<XmlDefPozycja>& BilansJednostkaInna12();
// Profit and loss by function of expenses (64) and by nature (67).
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna();
const std::vector<XmlDefPozycja>& RZiSKalkJednostkaInna12();
const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna();
const std::vector<XmlDefPozycja>& RZiSPorJednostkaInna12();
// Changes in equity (66).
const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna();
const std::vector<XmlDefPozycja>& ZestZmianWKapitaleJednostkaInna12();
// Cash flow, direct (70) and indirect (74) method.
const std::vector<XmlDefPozycja>& PrzeplywyBezpJednostkaInna();
const std::vector<XmlDefPozycja>& PrzeplywyBezpJednostkaInna12();
const std::vector<XmlDefPozycja>& PrzeplywyPosrJednostkaInna();
const std::vector<XmlDefPozycja>& PrzeplywyPosrJednostkaInna12();
// Attachments: one user-row record. The 1-2 attachment pair uses the 1-0E vector; there is no 1-2 one.
const std::vector<XmlDefPozycja>& ListaZalacznikow();
// Income-tax reconciliation in zloty (25).
const std::vector<XmlDefPozycja>& PodatekDochodowy();
const std::vector<XmlDefPozycja>& PodatekDochodowy12();  // [12 tree file]

// ---- Table pairs ----
const XmlDefTabela& TabelaPozycjiUzytkownika();
const XmlDefTabela& TabelaPozycjiUzytkownika12();
const XmlDefTabela& TabelaBilansJednostkaInna();
const XmlDefTabela& TabelaBilansJednostkaInna12();
const XmlDefTabela& TabelaRZiSKalkJednostkaInna();
const XmlDefTabela& TabelaRZiSKalkJednostkaInna12();
const XmlDefTabela& TabelaRZiSPorJednostkaInna();
const XmlDefTabela& TabelaRZiSPorJednostkaInna12();
const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna();
const XmlDefTabela& TabelaZestZmianWKapitaleJednostkaInna12();  // [12 tree file]
const XmlDefTabela& TabelaPrzeplywyBezpJednostkaInna();
const XmlDefTabela& TabelaPrzeplywyBezpJednostkaInna12();
const XmlDefTabela& TabelaPrzeplywyPosrJednostkaInna();
const XmlDefTabela& TabelaPrzeplywyPosrJednostkaInna12();
// {ListaZalacznikow, KolumnyZalacznikow}; the 1-2 additional information points to this 1-0E pair.
const XmlDefTabela& TabelaZalacznikow();
const XmlDefTabela& TabelaPodatkuDochodowego();
const XmlDefTabela& TabelaPodatkuDochodowego12();  // [12 tree file]

// ---- XmlDef vectors of the element types (document order, the part's element first, level 1) ----
// Introduction: the whole tree is the type's vector (54 records in 1-0E, 53 in 1-2).
const std::vector<XmlDef>& WprowadzenieJednostkaInna();
const std::vector<XmlDef>& WprowadzenieJednostkaInna12();  // [12 tree file]
// Balance sheet: "tns:Bilans" over the balance-sheet pair.
const std::vector<XmlDef>& RootBilansJednostkaInna();
const std::vector<XmlDef>& RootBilansJednostkaInna12();
// Profit and loss: "tns:RZiS" with the grid node "jin:RZiSKalk" / "jin:RZiSPor".
const std::vector<XmlDef>& RootRZiSKalkJednostkaInna();
const std::vector<XmlDef>& RootRZiSKalkJednostkaInna12();
const std::vector<XmlDef>& RootRZiSPorJednostkaInna();
const std::vector<XmlDef>& RootRZiSPorJednostkaInna12();
// Changes in equity: "tns:ZestZmianWKapitale".
const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna();
const std::vector<XmlDef>& RootZestZmianWKapitaleJednostkaInna12();  // [12 tree file]
// Cash flow: "tns:RachPrzeplywow" with the grid node "jin:PrzeplywyBezp" / "jin:PrzeplywyPosr".
const std::vector<XmlDef>& RootPrzeplywyBezpJednostkaInna();
const std::vector<XmlDef>& RootPrzeplywyBezpJednostkaInna12();
const std::vector<XmlDef>& RootPrzeplywyPosrJednostkaInna();
const std::vector<XmlDef>& RootPrzeplywyPosrJednostkaInna12();
// Additional information: the part's element, the attachments list and the income-tax grid; the one
// builder serves both versions, which differ in the root's spelling and the grid.
std::vector<XmlDef> DodatkoweInformacjeInna(const wchar_t* root, const XmlDefTabela& podatek);
const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna();
const std::vector<XmlDef>& DodatkoweInformacjeJednostkaInna12();  // [12 tree file]
