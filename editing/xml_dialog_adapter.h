// CEsfXmlDialogAdapter: the binding engine between one statement element's XML and the pages of its
// element dialog. Everything it does is driven by the element type's XmlDef nodes: loading fills a
// page's controls, lists and grids from the stored XML (or, for a newly computed element, from the
// source recordset); saving rebuilds the whole XML from the definition, taking each value from its
// page, from the old XML or the source when the page was never shown, or from the definition, and
// collects the validation problems.
#pragma once

#include <boost/property_tree/ptree.hpp>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editing/element_dlg.h"
#include "editing/recordset_handler.h"
#include "platform/ado/ado.h"
#include "platform/com/typed_value.h"
#include "statement/registry.h"
#include "statement/schema_facts.h"
#include "statement/xml_helpers.h"

// What a page shows at an attachment whose stored content is not Base64.
inline constexpr char kDamagedFileText[] =
    "Zawartość załącznika jest uszkodzona (to nie jest tekst Base64); zostanie zapisana bez zmian.";

// The stored XML of the element cannot be read: saving would replace it with what the pages hold.
constexpr HRESULT ESF_E_ELEMENT_XML_DAMAGED = HR(0x800418CA);

class CEsfXmlDialogAdapter {
 public:
  CEsfXmlDialogAdapter(const XmlDefTypElementu* type, ISprawozdanieFinElementDlg* dlg, _Connection* connection);
  virtual ~CEsfXmlDialogAdapter();
  CEsfXmlDialogAdapter(const CEsfXmlDialogAdapter&) = delete;
  CEsfXmlDialogAdapter& operator=(const CEsfXmlDialogAdapter&) = delete;

  // Parses the stored element XML and maps the definition's prefixes to the document's. Text that is
  // not well-formed XML gives false and marks the element damaged (LoadError says why): SaveXml then
  // refuses, so the stored XML stays as it was.
  [[nodiscard]] bool LoadXml(const std::wstring& xml, const XmlDefPrefiksy& namespaces);
  // LoadXml of the stored XML in the element row's current sfe_XML; a stored value that cannot be
  // decoded marks the element damaged the same way.
  [[nodiscard]] bool LoadStoredXml(_Recordset* element, const XmlDefPrefiksy& namespaces);
  // The source recordset of a newly computed element (a reference is kept).
  void SetSourceRecordset(_Recordset* source);
  // The statement definition the element belongs to: its schemas tell which elements may be left out, how
  // long a text may be and what a value must look like. Without one, only the definition tables count.
  void SetDefinition(const XmlDefSprawozdanie* definition) { definition_ = definition; }
  // Fills every control, list and grid of the page (nothing without dialog or element type); false when a
  // data-layer error ended the walk, the controls filled before it keeping their values: LastError says why.
  [[nodiscard]] bool LoadPage(int32_t pageId);

  // What loading found wrong in the stored XML without refusing it (an attachment whose content is not
  // Base64), for the pages to show at their cells.
  const EsfFieldErrors& LoadProblems() const { return loadProblems_; }

  // Rebuilds the element's XML into text and appends the problems to errors. False (text unchanged)
  // without dialog or element type, for a damaged element, or on a data-layer error; LastError then
  // holds the HRESULT and its text for the user.
  [[nodiscard]] bool SaveXml(EsfFieldErrors& errors, std::wstring& text);
  // The values the last SaveXml refused (typed into a field or held by a cell, each no value its field
  // takes), each at its field or cell: a window holding one stores nothing.
  const EsfFieldErrors& Refusals() const { return refusals_; }

  // An empty tree handler for the position grid page, or null.
  std::unique_ptr<CRecordsetHandler> CreateGridHandler();
  // An empty list handler for the list of that page, or null.
  std::unique_ptr<CListHandler> CreateListHandler(int32_t pageId);
  // The empty PKD list; null when the element type has no PKD node. A data-layer error is raised.
  _RecordsetPtr CreatePkdRecordset();

  // The name with the document's prefixes.
  std::wstring MapElementName(const std::wstring& name) const;

  const XmlDefTypElementu* ElementType() const { return type_; }
  bool IsDamaged() const { return damaged_; }
  // What went wrong in the last failed LoadXml or SaveXml (8-bit text for the user).
  const std::string& LastErrorText() const { return lastErrorText_; }
  [[nodiscard]] HRESULT LastError() const { return lastError_; }

  // The elements written by saving: name (with the document's prefix) and subtree. A list, because
  // property trees are copied, not moved: subtrees travel up by swapping and must never be relocated.
  typedef std::list<std::pair<std::wstring, wptree>> Items;

 private:
  struct SaveContext;

  // ---- loading ----
  void ApplySourceValue(const _variant_t& value, const XmlDef& node);
  void ApplyXmlValue(const XmlDef& node, const std::vector<const wptree*>& range);
  void ApplyDictionary(const XmlDef& node, const std::wstring& text);
  void ApplyList(const XmlDef& node, const std::wstring& text);
  void ApplyPkd(const XmlDef& node, const std::vector<const wptree*>& range);
  void ApplyItems(const XmlDef& node, const std::vector<const wptree*>& range);
  void LoadAmountTree(const XmlDef& node, const std::vector<const wptree*>& range);
  void BuildXmlRows(const XmlDef& node, CRecordsetHandler& handler, _Recordset* rows, int32_t depth, int32_t parentId,
                    const XmlDefPozycja& position, const std::vector<const wptree*>& occurrences);
  // Whether the element holds another alternative of the choice whose first alternative is position.
  bool AlternativeHeld(const XmlDefTabela& table, const XmlDefPozycja& position, const wptree& parent);
  void LoadAmountTreeFromSource(const XmlDef& node);
  // Keeps which required amounts and values of the tree's rows hold one as loaded (loadedCells_).
  void NoteFilledCells(const XmlDef& node, _Recordset* rows);
  // The source's rows (sourceRows_), each position's with the user rows after it put in the tree's order.
  void ReadSourceRows(const XmlDefTabela& table);
  bool SourceEnd() const;
  void BuildSourceRows(CRecordsetHandler& handler, int32_t depth, int32_t parentId, const XmlDefPozycja& position);
  // Passes over the source's rows of an alternative of a choice whose other alternative the part holds already,
  // and says so at the table.
  void SkipSourceAlternative(int32_t depth, const XmlDefPozycja& position);

  // ---- saving ----
  [[nodiscard]] bool SaveNode(size_t index, const std::wstring& parentPath, Items& items, EsfFieldErrors& errors);
  [[nodiscard]] bool WriteByKind(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                                 bool switchedOn, Items& items, EsfFieldErrors& errors);
  [[nodiscard]] bool WriteUnshown(const XmlDef& node, const std::wstring& name, const std::wstring& path, Items& items);
  [[nodiscard]] bool WriteDictionary(const XmlDef& node, const std::wstring& name, Items& items);
  [[nodiscard]] bool WritePkd(const XmlDef& node, const std::wstring& name, Items& items, EsfFieldErrors& errors);
  [[nodiscard]] bool WriteItems(const XmlDef& node, const std::wstring& name, Items& items, EsfFieldErrors& errors);
  // The long text of a list cell (column of the node's column set, in the row of fields) as the elements
  // of its pieces under element; false when the cell is empty.
  // A cell of an item list read by its rule into element (its column's element, or element itself for a
  // value); one the rule refuses is said at the cell and refused. Whether it holds an entry.
  [[nodiscard]] bool WriteItemValue(const XmlDef& node, Fields* fields, size_t column, const TypedRule& rule,
                                    const _variant_t& v, wptree& element, EsfFieldErrors& errors);
  [[nodiscard]] bool WriteLongCell(const XmlDef& node, Fields* fields, size_t column, wptree& element,
                                   EsfFieldErrors& errors);
  [[nodiscard]] bool WriteLongText(const XmlDef& node, const std::wstring& name, const std::wstring& path, Items& items,
                                   EsfFieldErrors& errors);
  // A typed value that cannot be stored: the problem said at the node's field, its stored element kept.
  [[nodiscard]] bool Refuse(const XmlDef& node, const std::wstring& name, const std::wstring& path,
                            const std::string& why, Items& items, EsfFieldErrors& errors);
  [[nodiscard]] bool SaveAmountTree(const XmlDef& node, _Recordset* rows, const std::wstring& name, Items& items,
                                    EsfFieldErrors& errors, bool* present = nullptr);
  [[nodiscard]] bool SaveAmountChildren(const XmlDefTabela& table, int32_t depth, const XmlDefPozycja& parent,
                                        _Recordset* rows, wptree& target, EsfFieldErrors& errors);
  [[nodiscard]] bool SaveAmountRow(const XmlDefTabela& table, const XmlDefPozycja& position, int32_t depth,
                                   _Recordset* rows, Items& items, EsfFieldErrors& errors);

  // The steps of a definition name or path with the document's prefixes (kept per definition string:
  // the tables are constant, and a page of a thousand rows asks for the same few paths again and again).
  const std::vector<std::wstring>& MappedSteps(const std::wstring& name);
  _ConnectionPtr ReadConnection();
  bool IsShown(int32_t pageId);
  // What the schemas say of the node's element (below, of the element at the dotted sub-path under it);
  // null without a definition or when the schemas do not declare it.
  const SchemaFacts* FactsOf(const XmlDef& node, const std::wstring& below = std::wstring());
  // The text columns of a list node whose element the schemas let repeat: a description of any length,
  // in several elements.
  std::vector<std::wstring> LongTextColumns(const XmlDef& node);
  // The problems of the texts the node wrote (the items from first on) against its schema facets.
  void CheckFacets(const XmlDef& node, Items::const_iterator first, const Items& items, EsfFieldErrors& errors);
  // The problem of a cell's text (of the list node's row in fields, column of its column set) against the
  // facets of its element, as a cell error.
  void CheckCellFacets(const SchemaFacts* facts, const std::wstring& text, const XmlDef& node, Fields* fields,
                       size_t column, EsfFieldErrors& errors);
  // A range of dates (children DataOd and DataDo of the node at index) whose end comes before its start: said
  // at the date typed and refused, or, as stored so, said again and kept.
  void CheckDateRange(size_t index, const Items& childItems, EsfFieldErrors& errors);
  void Fail(HRESULT hr, const std::string& text);

  ISprawozdanieFinElementDlg* dlg_;
  const XmlDefTypElementu* type_;
  _ConnectionPtr connection_;
  wptree tree_;
  XmlDefPrefiksy namespaces_;
  XmlPrefixMap docPrefixes_;
  _RecordsetPtr source_;
  // The values of a page's plain controls as its loading left them, by page, control and type: a value
  // nobody changed keeps the elements it was loaded from (a text cut by its filer, an element the
  // controls cannot tell apart from another) instead of being written again from the control.
  std::map<std::tuple<int32_t, int32_t, VARTYPE>, std::wstring> loaded_;
  // The value of the control as loaded_ keeps it; false when it has none (no value of its type).
  bool ControlText(int32_t page, int32_t control, VARTYPE vt, std::wstring& text);
  bool Unchanged(const XmlDef& node);
  // Puts a value of the stored XML into a control and keeps it in loaded_.
  void PutLoaded(int32_t page, int32_t control, const _variant_t& value);
  // The stored content of attachments that are not Base64, by list node, row Id and column: written back
  // as stored unless the person attaches another file.
  std::map<std::tuple<const XmlDef*, int32_t, int32_t>, std::wstring> damagedFiles_;
  // The Base64 of the attachments loaded, as stored (its own line length, or none): a file nobody replaced
  // is written back in the text it was stored in.
  std::map<std::tuple<const XmlDef*, int32_t, int32_t>, std::wstring> storedFiles_;
  // The pieces of the long texts of list cells loaded, by list node, row Id and column: a text nobody
  // changed is written back in the pieces it was stored in.
  std::map<std::tuple<const XmlDef*, int32_t, int32_t>, std::vector<std::wstring>> storedTexts_;
  // The required amounts and values of amount trees that held one when loaded, or that a stored row holds
  // without one (cleared before), by tree node, row Id and column: one left empty is said at its cell, not
  // written as a zero nobody typed.
  std::set<std::tuple<const XmlDef*, int32_t, int32_t>> loadedCells_;
  // The numbers of amount trees as stored, by tree node, row Id and column, with the value the cell was loaded
  // with: a cell that still holds that value is written as it was stored, one typed over as typed.
  std::map<std::tuple<const XmlDef*, int32_t, int32_t>, std::pair<std::wstring, _variant_t>> storedNumbers_;
  EsfFieldErrors loadProblems_;
  // The table built from the source, and the choices (by their first alternative) whose alternative it holds.
  const XmlDef* sourceTable_ = nullptr;
  std::set<int32_t> sourceChoices_;
  // The source's rows of the table being built, and the next one to place; used: placed, or passed over and said.
  struct SourceRow {
    _variant_t def, level;
    std::map<std::wstring, _variant_t> values;  // by source column
    std::wstring title;
    bool used = false;
    bool repeated = false;  // a position named before
  };
  std::vector<SourceRow> sourceRows_;
  size_t sourceAt_ = 0;
  // The pages whose loading from the stored XML failed part way: saving keeps their stored elements.
  std::set<int32_t> unreadPages_;
  // The amount tables the stored XML did not hold: shown with every position, they are written only
  // when something was entered.
  std::set<const XmlDef*> absentTables_;
  const XmlDefSprawozdanie* definition_ = nullptr;
  bool refused_ = false;  // the last typed value written was refused (no value of its type)
  // Every refusal of a typed value said by the save under way, in order.
  EsfFieldErrors refusals_;
  // While an amount tree is written: its node, and the path of the current position below its element.
  const XmlDef* amountNode_ = nullptr;
  std::wstring amountPath_;
  bool damaged_ = false;
  HRESULT lastError_ = S_OK;
  std::string lastErrorText_;
  std::unordered_map<const std::wstring*, std::vector<std::wstring>> mappedSteps_;
};
