/*
 * Turns a business object's data sets into lines of text and fills a list box with them. The
 * dialog asks its source for the lines once, while it initialises; the source walks the object's
 * set descriptors and reads the rows through a second interface queried from the same object. A
 * set that cannot be read costs a line or its entry, not the window. The dialog keeps a bare
 * pointer to the source, so the source must outlive it.
 */
#include "framework/dialogs/object_details_dlg.h"

#include "framework/objects/change_log.h"
#include "framework/objects/rs_tools.h"
#include "platform/com/comdef.h"
#include "platform/mfc/controls.h"

namespace {

// Long values (attachments) are cut: the window shows what a row holds, not whole documents.
constexpr size_t kMaxValueChars = 200;

void AddSetLines(IVktDataSet* data, LONG set, std::vector<std::string>& lines) {
  IDispatch* dispatch = nullptr;
  HRESULT hr = data->GetRecordset(set, &dispatch);
  _RecordsetPtr rs;
  if (SUCCEEDED(hr) && dispatch) hr = dispatch->QueryInterface(IID__Recordset, reinterpret_cast<void**>(&rs));
  // The dispatch reference goes back whether or not the query succeeded; from here rs alone holds
  // the recordset.
  if (dispatch) dispatch->Release();
  if (FAILED(hr) || !rs) {
    lines.push_back("  (nie można odczytać danych)");
    return;
  }
  try {
    // The state comes first because ADO raises an error when BOF or EOF is asked of a closed
    // recordset. Both being true at once means there are no rows.
    if (rs->GetState() != adStateOpen || (rs->GetBOF() && rs->GetadoEOF())) {
      lines.push_back("  (brak wierszy)");
      return;
    }
    // Walking the rows moves the recordset's current row, so the position is taken before the walk
    // and put back after the last row.
    CRsPosition position(rs);
    LONG row = 0;
    for (auto it = Tools::RS::RowsBegin(rs); !it.AtEnd(); ++it) {
      lines.push_back("  Wiersz " + std::to_string(++row));
      FieldsPtr fields = *it;
      for (LONG i = 0; i < fields->GetCount(); ++i) {
        FieldPtr field = fields->GetItem(i);
        const _variant_t value = field->GetValue();
        lines.push_back("    " + _com_util::ToUtf8(static_cast<const wchar_t*>(field->GetName())) + " = " +
                        VariantToStr(value, 0, kMaxValueChars));
      }
    }
    position.Restore();
  } catch (const _com_error&) {
    // Rows read before the failure stay in the list above this line.
    lines.push_back("  (nie można odczytać danych)");
  }
}

}  // namespace

// ---- CObjTestRsSource ----------------------------------------------------------------------------
CObjTestRsSource::CObjTestRsSource(IVktDataSetup* setup) : setup_(setup) {
  if (setup_) setup_->AddRef();
}

CObjTestRsSource::~CObjTestRsSource() {
  if (setup_) setup_->Release();
}

// Without a setup, a descriptor count or the data set interface the result is an empty list, with
// no message line.
std::vector<std::string> CObjTestRsSource::GetLines() const {
  std::vector<std::string> lines;
  LONG count = 0;
  if (!setup_ || FAILED(setup_->GetDescriptorCount(&count))) return lines;
  IVktDataSet* data = nullptr;
  if (FAILED(setup_->QueryInterface(IID_IVktDataSet, reinterpret_cast<void**>(&data))) || !data) return lines;
  for (LONG set = 0; set < count; ++set) {
    VKT_RECORDSET_DESC* desc = nullptr;
    if (FAILED(setup_->GetDescriptor(set, &desc)) || !desc) continue;
    lines.push_back(_com_util::ToUtf8(desc->szName) + " (" + _com_util::ToUtf8(desc->szTable) + ")");
    AddSetLines(data, set, lines);
  }
  data->Release();
  return lines;
}

// ---- CObjDetailsDlg ------------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CObjDetailsDlg, CVktDialog)

CObjDetailsDlg::CObjDetailsDlg(IVktInstance* instance, CObjTestRsSource* source, CWnd* parent)
    : CVktDialog(IDD, parent), source_(source) {
  IVktSkin* skin = nullptr;
  // A host without a skin leaves skin null: the dialog draws in its own colours.
  if (instance) (void)instance->QueryInterface(IID_IVktSkin, reinterpret_cast<void**>(&skin));
  SetSkin(skin);
  if (skin) skin->Release();
  SetReadOnly(TRUE);
}

CObjDetailsDlg::~CObjDetailsDlg() = default;

BOOL CObjDetailsDlg::OnInitDialog() {
  CVktDialog::OnInitDialog();
  if (CWnd* list = GetDlgItem(IDC_LIST); list && source_) {
    for (const std::string& line : source_->GetLines())
      list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  return TRUE;
}
