// The one road of a position grid's cell into the element's XML: each column read by its rule.
#include "editing/xml_adapter_internal.h"
#include "platform/com/variant_util.h"

namespace esf_binding {

TypedRule ValueRule(VARTYPE kind) {
  switch (kind) {
    case VT_CY:
      return TypedRule::Amount(2, 14);
    case VT_I4:
    case VT_I8:
      return TypedRule::Amount(0, 13);
    case VT_DATE:
      return TypedRule::Of(TypedKind::Date).FromYear(100);  // as every date the module takes
    case VT_BOOL:
      return TypedRule::Of(TypedKind::Flag);
    default:
      return TypedRule::Text();
  }
}

TypedRule CellRule(const XmlDefKolumna& c, const XmlDefPozycja& position) {
  switch (c.m_nType) {
    case ESF_COL_AMOUNT:
      return TypedRule::Amount(2, 14);
    case ESF_COL_THOUSANDS:
      return TypedRule::Amount(0, 13);
    case ESF_COL_VALUE:
      return ValueRule(VARTYPE(position.m_nValueCellKind));
    default:
      return TypedRule::Text();
  }
}

bool CellText(const XmlDefKolumna& c, const XmlDefPozycja& position, const _variant_t& v, std::wstring& text, bool& has,
              std::string* why) {
  has = false;
  text.clear();
  // The kind of value each column keeps in its row.
  VARTYPE held = VT_EMPTY;
  switch (c.m_nType) {
    case ESF_COL_FILE:
      text = EncodeFileContent(v);
      has = !text.empty();
      return true;
    case ESF_COL_AMOUNT:
      held = VT_CY;
      break;
    case ESF_COL_THOUSANDS:
      held = VT_R8;
      break;
    case ESF_COL_TEXT:
    case ESF_COL_TITLE:
    case ESF_COL_VALUE:
      held = VT_BSTR;
      break;
    default:
      return false;
  }
  const TypedRule rule = CellRule(c, position);
  if (VariantIsNull(v)) {
    // An empty number cell is written as its kind's zero where it is written at all.
    if (rule.kind == TypedKind::Amount) text = rule.decimals ? L"0.00" : L"0";
    return true;
  }
  if (v.vt != held) return true;
  const TypedValue value = ReadTypedVariant(v, rule);
  if (!value.Taken()) {
    if (why) *why = value.why;
    return true;
  }
  has = true;
  text = value.XmlText();
  return true;
}

}  // namespace esf_binding
