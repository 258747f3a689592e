// The parts of a statement that esf stored, each with the data its printout hands the print object, built
// from the part's stored XML as the element printout builds it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/data/host_database.h"
#include "host/data/sql_util.h"
#include "printing/printouts.h"
#include "statement/registry.h"
#include "statement/stored_xml.h"

namespace printtest {

// Calls each with every part of statement header, by its kind, in order.
inline void ForEachPrintedPart(esf::host::HostDatabase& db, LONG header,
                               const std::function<void(LONG part, const ElementPrintout& printout)>& each) {
  _RecordsetPtr kind = esf::host::QueryRecords(
      db.Plain(), L"SELECT sfn_Typ, sfn_WersjaTechniczna FROM es_SprawozdanieFinNaglowek WHERE sfn_Id = ?",
      {_variant_t(header)});
  const XmlDefSprawozdanie* def =
      FindDefinition(esf::host::VariantToLong(kind->GetCollect(_variant_t(L"sfn_Typ"))),
                     esf::host::VariantToLong(kind->GetCollect(_variant_t(L"sfn_WersjaTechniczna"))));
  ASSERT_NE(nullptr, def);
  _RecordsetPtr parts = esf::host::QueryRecords(
      db.Plain(),
      L"SELECT sfe_Id, sfe_Rodzaj, sfe_IdWersja FROM es_SprawozdanieFinElement WHERE sfe_IdNaglowka = ? "
      L"ORDER BY sfe_Rodzaj",
      {_variant_t(header)});
  for (; !parts->GetadoEOF(); parts->MoveNext()) {
    const LONG part = esf::host::VariantToLong(parts->GetCollect(_variant_t(L"sfe_Rodzaj")));
    SCOPED_TRACE("part " + std::to_string(part));
    std::string stored;
    ASSERT_EQ(S_OK,
              ReadStoredXml(db.Plain(), esf::host::VariantToLong(parts->GetCollect(_variant_t(L"sfe_Id"))), stored));
    ElementPrintout printout;
    ASSERT_EQ(S_OK,
              BuildElementPrintout(
                  *def, part, *GetElementType(esf::host::VariantToLong(parts->GetCollect(_variant_t(L"sfe_IdWersja")))),
                  _com_util::FromUtf8(stored), printout));
    each(part, printout);
  }
}

}  // namespace printtest
