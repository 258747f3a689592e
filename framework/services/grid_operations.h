// CVktGridViewCommOpHelper: the standard list operations of a grid view (add, duplicate, delete, edit,
// show, print) on business objects of up to 16 classes, chosen by the command id's distance from its
// family's base, and the grid kept in step with change notices.
#pragma once

#include <vector>

#include "morfalon/grid_cnt.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/com/comdef.h"

class CComVktService;

// The dialog result of an object whose user asked for the next object of a chain.
constexpr HRESULT VKT_S_DIALOG_CHAIN_NEXT = HRESULT(0x80041355);
constexpr int VKT_CLASS_ENTRIES = 16;

class CVktGridViewCommOpHelper {
 public:
  CVktGridViewCommOpHelper(IVktInstance* instance, CComVktService* service, CBaseCnt* grid);
  virtual ~CVktGridViewCommOpHelper() = default;
  CVktGridViewCommOpHelper(const CVktGridViewCommOpHelper&) = delete;
  CVktGridViewCommOpHelper& operator=(const CVktGridViewCommOpHelper&) = delete;

  virtual bool IsRefreshClass(REFCLSID clsid);
  [[nodiscard]] virtual HRESULT AddObject(UINT id, VARIANT* newId);
  // As AddObject; an object whose dialog asks for the next of the chain hands its id to a new object
  // of the next entry's class as its creation context. The id of the last object edited comes back.
  [[nodiscard]] virtual HRESULT AddObjectChained(UINT id, VARIANT* chain);
  [[nodiscard]] virtual HRESULT DuplicateObject(const VARIANT& sourceId, UINT id, VARIANT* newId);
  [[nodiscard]] virtual HRESULT DeleteObject(const VARIANT& objectId, UINT id);
  [[nodiscard]] virtual HRESULT EditObject(const VARIANT& objectId, UINT id);
  [[nodiscard]] virtual HRESULT ShowObject(const VARIANT& objectId, UINT id);
  [[nodiscard]] virtual HRESULT PrintObject(const VARIANT& objectId, UINT id);
  virtual int OnObjectChanged(REFCLSID clsid, tagRefreshType type, const VARIANT& context);
  virtual bool IsNoticeSuppressedByHost();
  // A negative answer stops the operation.
  [[nodiscard]] virtual HRESULT PrepareContext(IVktItem*, VARIANT*) { return S_OK; }

  void SetRefreshClasses(const CLSID* const* classes, int count);
  void ReportError(HWND window, HRESULT hr, IUnknown* source, REFIID iid);
  // A caught error, with the error information it carries.
  void ReportError(HWND window, const _com_error& error);
  void ShowNotice(HWND window, const char* text);

  // Entry k serves the command base + k of every family.
  void SetClass(int entry, REFCLSID clsid, const VARIANT& context = _variant_t(LONG(0)));
  void SetNoticeSuppressed(bool on) { m_bNoticeSuppressed = on; }
  CBaseCnt* GetGridContainer() const { return m_pGrid; }

 protected:
  // Steps 2-5 of every operation: the entry of the command, the data factory, the item of its class
  // and its prepared context; a failure ends the operation with its answer.
  [[nodiscard]] HRESULT PrepareItem(UINT id, UINT base, CComPtr<IVktItem>& item, CComPtr<IVktDataFactory>& factory,
                                    int* entry);
  // New (or NewFromSource) of the object, reported when it fails; on S_OK its dialog (edited then true).
  [[nodiscard]] HRESULT NewAndEdit(IVktItem* item, IVktDataFactory* factory, const VARIANT& arg, bool fromSource,
                                   bool* edited);
  // The frame of every operation: the wait cursor, the object of the command's entry, COM errors
  // answered as their code; steps (item, factory, entry, cursor) does the rest.
  template <class Steps>
  [[nodiscard]] HRESULT Operate(UINT id, UINT base, Steps steps);
  // Add and duplicate: the new object's id comes back when its dialog did not fail.
  [[nodiscard]] HRESULT NewObject(UINT id, UINT base, const VARIANT& sourceId, bool fromSource, VARIANT* newId);
  // Load, then the view call on the loaded object (failures reported with IVktItemView).
  template <class Call>
  [[nodiscard]] HRESULT LoadedObjectCall(const VARIANT& objectId, UINT id, UINT base, Call call, bool restoreCursor);
  HWND GridWindow() const { return m_pGrid ? m_pGrid->GetSafeHwnd() : nullptr; }
  IVktWnd* OwnerWindow();
  // The new object's id into out, when it answers IVktData.
  static void ReadId(IVktItem* item, VARIANT* out);

  CComPtr<IVktInstance> m_pInstance;
  CComVktService* m_pService;
  CBaseCnt* m_pGrid;
  std::vector<CLSID> m_refreshClasses;
  CLSID m_classes[VKT_CLASS_ENTRIES];
  _variant_t m_contexts[VKT_CLASS_ENTRIES];
  bool m_bNoticeSuppressed = false;
};
