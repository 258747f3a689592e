// The host's service interfaces around a module's list service: the command collector, the view's
// command information and the query that fills one from the other, the service's user-interface
// definitions and operations (IErpService) and the host frame's side of them (IErpFrame); and the
// framework's hash set.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

// ---- CSet ----------------------------------------------------------------------------------------
// A hash set with MFC's map walk: buckets in order, the latest element of a bucket first.
template <class T>
struct CSetTraits;

template <class T, class Traits = CSetTraits<T>>
class CSet {
 public:
  explicit CSet(UINT hashSize = 17, int blockSize = 10) : buckets_(hashSize ? hashSize : 17), blockSize_(blockSize) {}

  // False (and the set unchanged) when an equal element is there already.
  bool Add(const T& value) {
    auto& bucket = buckets_[Traits::Hash(value) % buckets_.size()];
    for (const T& v : bucket)
      if (Traits::Equal(v, value)) return false;
    bucket.insert(bucket.begin(), value);
    ++count_;
    return true;
  }
  const T* Find(const T& value) const {
    for (const T& v : buckets_[Traits::Hash(value) % buckets_.size()])
      if (Traits::Equal(v, value)) return &v;
    return nullptr;
  }
  bool Contains(const T& value) const { return Find(value) != nullptr; }
  void RemoveAll() {
    for (auto& b : buckets_) b.clear();
    count_ = 0;
  }
  size_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return UINT(buckets_.size()); }
  int GetBlockSize() const { return blockSize_; }
  // Calls f for every element in the set's walk order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& b : buckets_)
      for (const T& v : b) f(v);
  }

 private:
  std::vector<std::vector<T>> buckets_;
  size_t count_ = 0;
  int blockSize_;
};

// A command a view knows: its id and its 8-bit text.
struct CCmdInfo {
  LONG m_nId = 0;
  std::string m_strText;
};
template <>
struct CSetTraits<CCmdInfo> {
  static ULONG Hash(const CCmdInfo& c) { return ULONG(c.m_nId); }
  static bool Equal(const CCmdInfo& a, const CCmdInfo& b) { return a.m_nId == b.m_nId; }
};

// ---- interfaces ----------------------------------------------------------------------------------
// The host's collector of a service's commands.
struct IErpCommandSink : IUnknown {
  [[nodiscard]] virtual HRESULT SetTitle(BSTR title) = 0;
  [[nodiscard]] virtual HRESULT AddCommand(LONG id, BSTR name) = 0;
};
ESF_IID(IErpCommandSink, "169E34D9-36DC-4C3F-B78F-3389C46844C4");

// What a service view tells about itself.
struct IErpViewInfo : IUnknown {
  // Empties the set, then fills it with the commands the view's menus and message maps know.
  [[nodiscard]] virtual HRESULT GetCommands(CSet<CCmdInfo>* commands) = 0;
};
ESF_IID(IErpViewInfo, "AD10AF21-D1E6-4DBC-9B8A-272607CD0AC6");

// The commands of a service's view that the host's user-interface definitions do not name.
struct IErpQueryNotImplemented : IUnknown {
  [[nodiscard]] virtual HRESULT QueryCommands(IErpViewInfo* view, IErpCommandSink* sink) = 0;
};
ESF_IID(IErpQueryNotImplemented, "5FCD2391-EF7A-4728-9C36-AD3A2755B3D2");

// ---- records of a service's user-interface definitions ------------------------------------------
// Integer fields hold 0x80000000 where their column was NULL or not an integer; texts are owned by the
// service and stay valid until its definitions are cleared.
struct tagErpFunctionData {  // a menu item
  LONG lOperationId;
  LONG lOperationType;
  BSTR bstrStrId;
  LONG lParentPos;
  LONG lStyle;  // 1: separator
  BSTR bstrCaption;
  BSTR bstrIconUrl;
  LONG bDropDown;
  LONG bNoImmediateMenu;
  BSTR bstrParam;
};

struct tagErpToolData {  // a toolbar item
  LONG lOperationId;
  LONG lOperationType;
  BSTR bstrStrId;
  LONG lParentPos;
  LONG lStyle;
  BSTR bstrCaption;
  BSTR bstrIconUrl;
  BSTR bstrParam;
};

struct tagErpContextMenuData {  // a context-menu item of a sub-view
  LONG lOperationId;
  LONG lOperationType;
  BSTR bstrStrId;
  LONG lParentPos;
  LONG lStyle;
  BSTR bstrCaption;
  LONG lCommandId;  // 0 for separators
  BSTR bstrParam;
};

struct tagErpAcceleratorData {  // a keyboard shortcut
  LONG lOperationId;
  LONG lOperationType;
  BSTR bstrStrId;
  LONG lKey;    // virtual-key code
  LONG lFlags;  // FVIRTKEY, with FSHIFT, FCONTROL, FALT
  LONG lCommandId;
  BSTR bstrParam;  // always null
};

struct tagErpAssocSvcData {  // an associated module
  LONG lObjectId;
  LONG lType;
  LONG lStyle;
  BSTR bstrCaption;
};

struct tagErpSvcFilterData {  // a predefined filter
  LONG lFilterId;
  BSTR bstrName;
  BSTR bstrSql;
};

struct IVktWnd;
struct IVktInstance;

// The service's face to the host's user-interface definitions and operations. A null out argument
// gives E_INVALIDARG.
struct IErpService : IUnknown {
  [[nodiscard]] virtual HRESULT SetModuleId(LONG moduleId) = 0;
  [[nodiscard]] virtual HRESULT GetModuleId(LONG* id) = 0;
  [[nodiscard]] virtual HRESULT ExecuteOperation(LONG type, LONG id, BSTR name, BSTR param) = 0;
  [[nodiscard]] virtual HRESULT ExecuteOperationEx(LONG type, LONG id, BSTR name, BSTR param) = 0;
  [[nodiscard]] virtual HRESULT RunSqlExtension(LONG extensionId) = 0;
  [[nodiscard]] virtual HRESULT UpdateOperationUI(LONG type, LONG id, BSTR name, LONG* enabled) = 0;
  [[nodiscard]] virtual HRESULT UpdateOperationUIEx(LONG type, LONG id, BSTR name, LONG* enabled) = 0;
  [[nodiscard]] virtual HRESULT SelectFilter(LONG filterId) = 0;
  [[nodiscard]] virtual HRESULT GetSelectedFilter(LONG* filterId) = 0;
  [[nodiscard]] virtual HRESULT GetFilterRequired(LONG* flag) = 0;
  [[nodiscard]] virtual HRESULT GetColorScheme(LONG* scheme) = 0;
  [[nodiscard]] virtual HRESULT GetViewKind(LONG* kind) = 0;
  // The title of the service's module; null when it has none.
  [[nodiscard]] virtual HRESULT GetTitle(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetSubtitle(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetExtraText(BSTR* text) = 0;
  [[nodiscard]] virtual HRESULT GetViewTexts(BSTR* title, BSTR* subtitle) = 0;
  [[nodiscard]] virtual HRESULT SetViewText(BSTR text) = 0;
  [[nodiscard]] virtual HRESULT GetFunctionCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetFunction(LONG index, tagErpFunctionData** item) = 0;
  [[nodiscard]] virtual HRESULT GetToolCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetTool(LONG index, tagErpToolData** item) = 0;
  [[nodiscard]] virtual HRESULT GetAssocSvcCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetAssocSvc(LONG index, tagErpAssocSvcData** item) = 0;
  [[nodiscard]] virtual HRESULT GetFilterCount(LONG* count) = 0;
  [[nodiscard]] virtual HRESULT GetFilter(LONG index, tagErpSvcFilterData** item) = 0;
  [[nodiscard]] virtual HRESULT QueryViewCommands(IVktWnd* hostWindow, IVktInstance* instance,
                                                  IErpCommandSink* sink) = 0;
};
ESF_IID(IErpService, "0A624980-1F08-41DD-B2BB-6B70282A75FA");

// Asked of the host window object: a host that answers it builds a service's menus itself from
// IErpService, may override the colour scheme, and runs the operation types the service does not.
struct IErpFrame : IUnknown {
  // An object when the host overrides the modules' colour schemes; S_FALSE and null otherwise.
  [[nodiscard]] virtual HRESULT GetSchemeOverride(IUnknown** override) = 0;
  [[nodiscard]] virtual HRESULT ExecuteOperation(LONG type, LONG id, BSTR name, BSTR param) = 0;
};
ESF_IID(IErpFrame, "AD653FDB-628B-4E1B-A3D7-D7EDB3A4533E");
