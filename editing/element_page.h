// The pages of the element dialog. Every page derives from CSprawozdanieFinElementPageBase, which ties
// the page to the binding engine: the engine fills the page's controls when the page loads and reads
// them back through the dialog when the dialog saves; the page only adds what the engine cannot do
// (filling lists, enabling rules, grids).
//
// Writing a page:
//   - construct the base with the object, the engine and the page's template id; the base registers
//     the controls whose changes mark the dialog modified (from the element type's definition nodes);
//   - a page with a grid or list overrides GetCtrlRecordset / SetCtrlRecordset (the engine hands the
//     rows in and takes them back by control id) and ClearErrors / AddError (the dialog clears the
//     problems before each save and delivers them to the page of their record afterwards);
//   - OnLoadData of the base asks the engine to load the page; an override calls it first;
//   - add the template id to CreateElementPage.
#pragma once

#include <map>
#include <memory>

#include "editing/xml_dialog_adapter.h"
#include "framework/dialogs/property_dlg.h"

class CSprawozdanieFinElementPageBase : public CVktObjectPropertyPage {
  DECLARE_DYNAMIC(CSprawozdanieFinElementPageBase)
 public:
  CSprawozdanieFinElementPageBase(CComVktObject* object, CEsfXmlDialogAdapter* engine, UINT templateId);

  // New virtual operations, in slot order.
  // The rows behind a list or grid of the page (an owned reference), or null.
  virtual _RecordsetPtr GetCtrlRecordset(int ctrlId);
  virtual void SetCtrlRecordset(int ctrlId, _Recordset* recordset);
  virtual void ClearErrors() {}
  // Shows the problem at its control (cells are the grid pages' business).
  virtual void AddError(const EsfFieldError& error);
  // Writes an edit still open in the page; false, with the problem to show at its control, when the
  // page refuses what was typed (the dialog then stays open).
  [[nodiscard]] virtual bool CommitPendingEdit(EsfFieldError& problem) {
    (void)problem;
    return true;
  }

  void AddFlexConstraints() override;
  void OnLoadData(CVktDataExchange& dx) override;

  CEsfXmlDialogAdapter* GetEngine() const { return m_pEngine; }
  // The element is open only for viewing (edit state 3).
  bool IsViewing() const;

 protected:
  // A command of the page that failed in the data layer: the person is told why, as the dialog tells
  // its own failures.
  void ReportFailure(const _com_error& error);

  CEsfXmlDialogAdapter* m_pEngine;  // owned by the dialog

 private:
  void RegisterModifiedControls();
};

// The business object's own connection (null without one).
_ConnectionPtr ObjectConnection(CComVktObject* object);

// The page object of a dialog template of an element page; empty for a template id without a page.
std::shared_ptr<CSprawozdanieFinElementPageBase> CreateElementPage(CComVktObject* object, CEsfXmlDialogAdapter* engine,
                                                                   int templateId);
