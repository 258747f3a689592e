// The element-kinds list: an in-memory recordset with one row per part of a statement definition,
// telling which parts are chosen, mandatory, computed (have an element) and approved, and which element
// type and source each element uses. Built and filled by CCoSprawozdanieFinHeader
// (CreateElementKindsRs, LoadElementKinds, LoadElementList).
#pragma once

// Its fields, in order.
inline constexpr wchar_t kKindWybrany[] = L"Wybrany";            // adBoolean: the part is chosen
inline constexpr wchar_t kKindObowiazkowy[] = L"Obowiazkowy";    // adBoolean: the definition requires it
inline constexpr wchar_t kKindWyliczony[] = L"Wyliczony";        // adBoolean: the header has an element of it
inline constexpr wchar_t kKindZatwierdzony[] = L"Zatwierdzony";  // adBoolean: that element is approved
inline constexpr wchar_t kKindRodzaj[] = L"Rodzaj";              // adInteger: the part 0-5
inline constexpr wchar_t kKindNazwaTypu[] = L"NazwaTypu";        // adVarChar(255): the element type's name
inline constexpr wchar_t kKindZrodlo[] = L"Zrodlo";              // adVarChar(50): the source statement's name
inline constexpr wchar_t kKindIdElementu[] = L"IdElementu";      // adInteger: sfe_Id of the element
