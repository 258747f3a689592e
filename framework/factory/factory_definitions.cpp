#include "framework/factory/factory_definitions.h"

#include <cwctype>
#include <map>
#include <set>

#include "framework/factory/factory_grid_cells.h"
#include "framework/factory/factory_helpers.h"
#include "framework/objects/error_info.h"
#include "morfalon/grid_info.h"
#include "platform/ado/ado_bound.h"
#include "platform/mfc/ui_driver.h"

namespace {

std::wstring Text(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return std::wstring();
  _variant_t text;
  text.ChangeType(VT_BSTR, &value);
  return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}

LONG Long(const _variant_t& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return 0;
  _variant_t number;
  number.ChangeType(VT_I4, &value);
  return number.lVal;
}

struct FieldRow {
  LONG id = 0, kind = 0, gridDisplay = 0, rows = 1, maxLength = 0, linkStyle = 0, dictionary = 0, subtype = 0;
  bool required = false, visible = true, fullRow = false, readOnly = false, summary = false;
  std::wstring name, label, caption, column, sql, filter, text;
};

// A field of a row: the common interfaces of every field.
class CRowField : public IFactoryObjectField,
                  public IFieldDialogContext,
                  public IFieldChangeNotifier,
                  public IFieldGridColumnContext {
 public:
  CRowField(CFactoryObjectDefinition* definition, FieldRow row) : definition_(definition), row_(std::move(row)) {}
  CFactoryObjectDefinition* GetDefinition() override { return definition_; }
  LONG GetKind() override { return row_.kind; }
  std::wstring GetName() override { return row_.name; }
  std::wstring GetLabel() override { return row_.label; }
  std::wstring GetColumnCaption() override { return row_.caption.empty() ? row_.label : row_.caption; }
  bool IsRequired() override { return row_.required; }
  bool IsVisible() override { return row_.visible; }
  bool IsFullRow() override { return row_.fullRow; }
  LONG GetGridDisplay() override { return row_.gridDisplay; }
  LONG GetRowCount() override { return row_.rows; }
  std::wstring GetColumnName() override { return row_.column; }
  LONG GetMaxLength() override { return row_.maxLength; }
  bool IsReadOnly() override { return row_.readOnly; }
  [[nodiscard]] HRESULT PutValue(IFactoryObjectData* data, const _variant_t& value) override {
    if (row_.column.empty() || definition_->Mode == FO_MODE_UNBOUND) return S_OK;
    try {
      FactoryItemRecordset(data)->PutCollect(_variant_t(row_.column.c_str()), value);
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
  void SetWindow(HWND window) override { window_ = window; }
  void SetPageIndex(int index) override { pageIndex_ = index; }
  void RefreshWindow() override {
    if (window_) ::SendMessage(window_, WM_APP + 1001, 0, 0);
  }
  void OnFieldChanged(IFactoryObjectData*, const std::wstring&) override {
    // A field whose list depends on the object's values refills it.
    if (window_ && row_.filter.find(L':') != std::wstring::npos) ::SendMessage(window_, WM_APP + 1002, 0, 0);
  }
  void OnObjectState(IFactoryObjectData*, LONG) override {}
  void OnValueLoaded(IFactoryObjectData*) override {}
  CGXControl* CreateCellControl(CGXGridCore* grid) override { return CreateFieldCellControl(this, grid); }
  void OnCellStored(CGXGridCore*, const std::wstring&) override {}

 protected:
  CFactoryObjectDefinition* definition_;
  FieldRow row_;
  HWND window_ = nullptr;
  int pageIndex_ = -1;
};

class CRowSelectField : public CRowField,
                        public IFactoryObjectFieldSelect,
                        public IFieldWithDynamicSqlCalc,
                        public IFactoryObjectFieldLink,
                        public ILinkClickedNotifier {
 public:
  using CRowField::CRowField;
  std::wstring GetSql() override { return row_.sql; }
  std::wstring GetFilter() override { return row_.filter; }
  void CalcFilter(IFactoryObjectData* data, std::wstring& filter) override {
    filter = ResolveFilterColumns(filter, data);
  }
  LONG GetLinkStyle() override { return row_.linkStyle; }
  void OnLinkClicked(IFactoryObjectData*, std::wstring link, bool* handled) override {
    // A link's SQL is its address, shown in the person's browser; a text that is no http(s) or file address
    // is opened by nothing.
    *handled = UiOpenAddress(_com_util::ToUtf8(link));
  }
};

// A lookup-while-typing field asked for its lookup by a subtype grid: the grid's current cell, whose
// control the field gave, opens it.
class CRowLookupField : public CRowSelectField, public IFactoryObjectFieldTrafnik {
 public:
  using CRowSelectField::CRowSelectField;
  void ShowLookup() override { CFactoryObjectLookupScope::ShowLookupInCurrentCell(); }
};

class CRowLabelField : public CRowField, public IFactoryObjectFieldLabel {
 public:
  using CRowField::CRowField;
  std::wstring GetText() override { return row_.text; }
};

class CRowSlownikField : public CRowSelectField, public IFactoryObjectFieldSlownik {
 public:
  using CRowSelectField::CRowSelectField;
  LONG GetSlownikId() override { return row_.dictionary; }
};

// A list (kind 14) or editable grid (kind 15): the rows of its select SQL, whose "{filtr}" is computed
// from the object's values as a select field's is. None until the object first requeries it, nor
// without SQL.
class CRowGridField : public CRowSelectField, public IFactoryObjectFieldGrid {
 public:
  using CRowSelectField::CRowSelectField;
  std::wstring GetGridName() override { return row_.name; }
  _RecordsetPtr GetRecordset() override { return recordset_; }
  [[nodiscard]] HRESULT Requery(IFactoryObjectData* data) override {
    try {
      recordset_ = row_.sql.empty() ? nullptr : OpenHostSelect(BuildSelectSql(this, data));
      return S_OK;
    } catch (const _com_error& e) {
      // With its reason (a query stopped at a bound says which), for the object's refusal to name.
      return VktComErrorResult(e);
    }
  }
  bool HasSummaryRow() override { return row_.summary; }
  // The host rows hold no column settings: the generated columns stand.
  void CustomizeGridConfig(CMapCustGridCfg*) override {}

 protected:
  _RecordsetPtr recordset_;
};

// The columns of fo_Wiersz that link a row to its object and keep its place; the grid does not show them.
bool IsGridRowLinkColumn(const std::string& column) {
  return column == "fow_Id" || column == "fow_IdObiektu" || column == "fow_IdPola" || column == "fow_Lp";
}

// An editable list grid (kind 15): on the host's definable object, the rows the object keeps for the
// field, added, changed and deleted in the grid and stored with the object; elsewhere the rows of its
// select SQL, as a list grid's.
class CRowEditGridField : public CRowGridField, public IFactoryGridNewRow {
 public:
  using CRowGridField::CRowGridField;
  [[nodiscard]] HRESULT Requery(IFactoryObjectData* data) override {
    auto* owner = dynamic_cast<IFactoryGridRows*>(data);
    if (!owner) return CRowGridField::Requery(data);
    try {
      recordset_ = owner->GetGridRows(row_.id);
      ownRows_ = true;
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }
  void PrepareNewRow(IVktItem* object, _Recordset* rows) override {
    CComPtr<IFactoryObjectData> data = QueryObjectInterface<IFactoryObjectData>(object);
    auto* owner = dynamic_cast<IFactoryGridRows*>(data.p);
    // The rows of a select belong to nobody: a row added there stays in the grid.
    if (owner) owner->LinkGridRow(row_.id, rows);
  }
  // The object's rows show their values under their names (fow_Tekst as "Tekst"); the links and the
  // key stay hidden.
  void CustomizeGridConfig(CMapCustGridCfg* cfg) override {
    if (!ownRows_ || !cfg) return;
    for (CCustColCfg& column : cfg->columns)
      if (IsGridRowLinkColumn(column.field))
        column.visible = false;
      else if (column.field.rfind("fow_", 0) == 0)
        column.caption = column.field.substr(4);
  }

 private:
  bool ownRows_ = false;
};

// A subtype grid (kinds 16 and 17): the positions of its subtype that the object keeps, with the
// subtype's definition (none when the rows name no subtype definition).
class CRowSubtypeGridField : public CRowGridField, public IFactoryObjectFieldSubtypeGrid {
 public:
  CRowSubtypeGridField(CFactoryObjectDefinition* definition, FieldRow row,
                       std::shared_ptr<CFactoryObjectDefinition> subtype)
      : CRowGridField(definition, std::move(row)), subtype_(std::move(subtype)) {}
  _RecordsetPtr GetRecordset() override { return recordset_; }
  void AfterPositionChange() override {}
  CFactoryObjectDefinition* GetSubtypeDefinition() override { return subtype_.get(); }
  // The object's rows of the subtype again; without object data the rows held are kept.
  [[nodiscard]] HRESULT Requery(IFactoryObjectData* data) override {
    if (!data) return S_OK;
    try {
      CComPtr<IFactoryObjectSubtypes> subtypes = QueryObjectInterface<IFactoryObjectSubtypes>(data);
      if (!subtypes) _com_issue_error(E_NOINTERFACE);
      CComPtr<IFactoryObjectPositions> positions;
      HRESULT hr = subtypes->GetPositions(row_.subtype, &positions);
      if (FAILED(hr)) _com_issue_error(hr);
      auto* rows = dynamic_cast<IFactoryPositionRows*>(positions.p);
      if (!rows) _com_issue_error(E_NOINTERFACE);
      recordset_ = rows->GetRows();
      return S_OK;
    } catch (const _com_error& e) {
      return e.Error();
    }
  }

 private:
  std::shared_ptr<CFactoryObjectDefinition> subtype_;
};

_RecordsetPtr SelectByCode(_Connection* connection, const wchar_t* sql, const _variant_t& key) {
  return AdoBoundQuery(connection, sql, {key});
}

// subtypes: the subtypes whose definitions are being loaded, so that a subtype grid showing its own
// subtype (or one that leads back to it) gets no definition rather than endless ones.
std::shared_ptr<CFactoryObjectDefinition> LoadDefinition(_Connection* connection, const _variant_t& key,
                                                         const wchar_t* where, std::set<LONG>& subtypes) {
  const std::wstring sql =
      std::wstring(
          L"SELECT fod_Id, fod_Kod, fod_Tytul, fod_Tryb, fod_FormatNumeracji, fod_IdPodtypu FROM fo_Definicja WHERE ") +
      where;
  _RecordsetPtr head = SelectByCode(connection, sql.c_str(), key);
  if (head->GetadoEOF()) return nullptr;
  auto definition = std::make_shared<CFactoryObjectDefinition>();
  const LONG id = Long(head->GetCollect(_variant_t(0L)));
  definition->Id = id;
  definition->Code = Text(head->GetCollect(_variant_t(1L)));
  definition->Title = Text(head->GetCollect(_variant_t(2L)));
  definition->Mode = Long(head->GetCollect(_variant_t(3L)));
  definition->NumberingFormat = Long(head->GetCollect(_variant_t(4L)));
  definition->SubtypeId = Long(head->GetCollect(_variant_t(5L)));
  // A subtype's positions are rows of fo_Pozycja.
  if (definition->SubtypeId != 0) definition->KeyColumn = L"fopz_Id";

  std::map<LONG, std::shared_ptr<CFactoryObjectTabPage>> pages;
  _RecordsetPtr tabs = SelectByCode(
      connection, L"SELECT foz_Id, foz_Nazwa FROM fo_Zakladka WHERE foz_IdDefinicji = ? ORDER BY foz_Lp, foz_Id",
      _variant_t(id));
  for (; !tabs->GetadoEOF(); tabs->MoveNext()) {
    auto page = std::make_shared<CFactoryObjectTabPage>();
    page->Caption = Text(tabs->GetCollect(_variant_t(1L)));
    page->Definition = definition.get();
    pages[Long(tabs->GetCollect(_variant_t(0L)))] = page;
    definition->TabPages.push_back(page);
  }
  _RecordsetPtr fields = SelectByCode(
      connection,
      L"SELECT fop_IdZakladki, fop_Nazwa, fop_Rodzaj, fop_Etykieta, fop_NaglowekKolumny, fop_Wymagane, fop_Widoczne, "
      L"fop_PelnyWiersz, fop_TrybSiatki, fop_Wiersze, fop_Kolumna, fop_DlugoscMax, fop_TylkoOdczyt, fop_Sql, "
      L"fop_Filtr, fop_Tekst, fop_StylLacza, fop_IdSlownika, fop_IdPodtypu, fop_Podsumowanie, fop_Id "
      L"FROM fo_Pole WHERE fop_IdDefinicji = ? ORDER BY fop_Lp, fop_Id",
      _variant_t(id));
  for (; !fields->GetadoEOF(); fields->MoveNext()) {
    auto at = [&](LONG i) { return fields->GetCollect(_variant_t(i)); };
    FieldRow row;
    row.name = Text(at(1));
    row.kind = Long(at(2));
    row.label = Text(at(3));
    row.caption = Text(at(4));
    row.required = Long(at(5)) != 0;
    row.visible = Long(at(6)) != 0;
    row.fullRow = Long(at(7)) != 0;
    row.gridDisplay = Long(at(8));
    row.rows = Long(at(9));
    row.column = Text(at(10));
    row.maxLength = Long(at(11));
    row.readOnly = Long(at(12)) != 0;
    row.sql = Text(at(13));
    row.filter = Text(at(14));
    row.text = Text(at(15));
    row.linkStyle = Long(at(16));
    row.dictionary = Long(at(17));
    row.subtype = Long(at(18));
    row.summary = Long(at(19)) != 0;
    row.id = Long(at(20));
    std::shared_ptr<IFactoryObjectField> field;
    switch (row.kind) {
      case FO_LABEL:
      case FO_LABEL2:
        field = std::make_shared<CRowLabelField>(definition.get(), std::move(row));
        break;
      case FO_SLOWNIK:
        field = std::make_shared<CRowSlownikField>(definition.get(), std::move(row));
        break;
      case FO_TRAFNIK_KH:
      case FO_TRAFNIK_TW:
      case FO_TRAFNIK_PK:
      case FO_TRAFNIK_PR:
      case FO_TRAFNIK_DOK:
        field = std::make_shared<CRowLookupField>(definition.get(), std::move(row));
        break;
      case FO_GRID:
        field = std::make_shared<CRowGridField>(definition.get(), std::move(row));
        break;
      case FO_EDIT_GRID:
        field = std::make_shared<CRowEditGridField>(definition.get(), std::move(row));
        break;
      case FO_SUBTYPE_GRID:
      case FO_SUBTYPE_EDIT_GRID: {
        std::shared_ptr<CFactoryObjectDefinition> subtype;
        if (row.subtype != 0 && subtypes.insert(row.subtype).second) {
          subtype = LoadDefinition(connection, _variant_t(row.subtype), L"fod_IdPodtypu = ? ORDER BY fod_Id", subtypes);
          subtypes.erase(row.subtype);
        }
        field = std::make_shared<CRowSubtypeGridField>(definition.get(), std::move(row), std::move(subtype));
        break;
      }
      case FO_SELECT:
      case FO_LINK:
      case FO_PERSONEL:
        field = std::make_shared<CRowSelectField>(definition.get(), std::move(row));
        break;
      default:
        field = std::make_shared<CRowField>(definition.get(), std::move(row));
    }
    definition->AllFields.push_back(field);
    _variant_t page = at(0);
    if (page.vt != VT_NULL) {
      auto it = pages.find(Long(page));
      if (it != pages.end()) it->second->Fields.push_back(field);
    }
    if (field->GetKind() == FO_SUBTYPE_GRID || field->GetKind() == FO_SUBTYPE_EDIT_GRID)
      definition->SubtypeGridFields.push_back(field);
  }
  return definition;
}

}  // namespace

std::shared_ptr<CFactoryObjectDefinition> LoadFactoryDefinition(_Connection* connection, const std::wstring& code) {
  if (!connection) _com_issue_error(E_POINTER);
  std::set<LONG> subtypes;
  return LoadDefinition(connection, _variant_t(code.c_str()), L"fod_Kod = ? ORDER BY fod_Id", subtypes);
}

std::shared_ptr<CFactoryObjectDefinition> LoadFactoryDefinition(_Connection* connection, LONG id) {
  if (!connection) _com_issue_error(E_POINTER);
  std::set<LONG> subtypes;
  return LoadDefinition(connection, _variant_t(id), L"fod_Id = ?", subtypes);
}

std::wstring ResolveFilterColumns(const std::wstring& filter, IUnknown* objectData) {
  if (filter.find(L':') == std::wstring::npos) return filter;
  _RecordsetPtr rs = FactoryItemRecordset(objectData);
  std::wstring out;
  for (size_t i = 0; i < filter.size();) {
    if (filter[i] != L':') {
      out += filter[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < filter.size() && (std::iswalnum(filter[end]) || filter[end] == L'_')) ++end;
    if (end == i + 1) {
      out += filter[i++];
      continue;
    }
    const std::wstring column = filter.substr(i + 1, end - i - 1);
    out += SqlLiteral(rs->GetCollect(_variant_t(column.c_str())));
    i = end;
  }
  return out;
}
