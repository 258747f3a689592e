// Pieces shared by the loading and the saving half of the binding engine.
#pragma once

#include <string>
#include <vector>

#include "definitions/xmldef.h"
#include "platform/ado/ado.h"
#include "platform/com/typed_value.h"
#include "statement/long_text.h"
#include "statement/xml_helpers.h"

namespace esf_binding {

// Takes over a VARIANT that a call handed out.
inline _variant_t Owned(VARIANT value) {
  _variant_t owned;
  owned.Attach(value);
  return owned;
}

// The steps of a dotted path.
std::vector<std::wstring> SplitPath(const std::wstring& path);
// The first child of that name, or null.
const wptree* FirstChild(const wptree& parent, const std::wstring& name);
// The node at the steps below from (each step the first child of its name), or null.
const wptree* Walk(const wptree& from, const std::vector<std::wstring>& steps, size_t count);
inline const wptree* Walk(const wptree& from, const std::vector<std::wstring>& steps) {
  return Walk(from, steps, steps.size());
}
// The children of that name, in document order.
void Children(const wptree& parent, const std::wstring& name, std::vector<const wptree*>& out);

// The rule a position grid's cell is read by: amounts in złoty or in thousands, whole numbers, dates, flags,
// texts (kept as they are).
TypedRule CellRule(const XmlDefKolumna& c, const XmlDefPozycja& position);
// The rule of a value of the kind: the schemas' amounts in złoty (VT_CY) and in thousands (whole numbers),
// dates, flags; a text for any other.
TypedRule ValueRule(VARTYPE kind);
// The text a position grid's cell is written as (column c of the position's row holding v), read by its
// rule; has tells whether v is a value of the column's kind that the rule takes, and why (when given)
// receives the reason of one it refuses. False for a column that writes nothing.
[[nodiscard]] bool CellText(const XmlDefKolumna& c, const XmlDefPozycja& position, const _variant_t& v,
                            std::wstring& text, bool& has, std::string* why = nullptr);

// The statement with its "%ls" replaced by the column.
std::wstring WithColumn(const std::wstring& sql, const std::wstring& column);
// The command's rows as a client-side, static, batch-optimistic recordset, disconnected.
_RecordsetPtr OpenDisconnected(_Command* command);
// The first column of the command's first row; VT_EMPTY when there is none.
_variant_t FirstValue(_Command* command);

}  // namespace esf_binding
