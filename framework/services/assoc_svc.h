// The associated-services menu of a service view: built from the host's configuration XML (the
// entries under /cfg/assoc/assoc_service for the service's ProgID), one CRtCfgNode per entry, and the
// chosen entry's service opened in the host's frame.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_host.h"
#include "platform/com/comdef.h"
#include "platform/mfc/wnd.h"
#include "platform/msxml/msxml.h"

// One entry of the menu, read from the attributes of its element.
class CRtCfgNode {
 public:
  // Missing attributes keep their defaults; an attribute that does not convert stops the reading and
  // leaves the ones after it at their defaults.
  explicit CRtCfgNode(IXMLDOMElement* element);
  virtual ~CRtCfgNode() = default;
  CRtCfgNode(const CRtCfgNode&) = delete;
  CRtCfgNode& operator=(const CRtCfgNode&) = delete;

  // The label; with accelerator, a tab and the shortcut ("Ctrl+Alt+F5") follow when there is a key.
  std::string GetCaption(bool withAccelerator) const;

  std::string m_strLabel;
  std::wstring m_strProgId;
  CLSID m_clsid = CLSID_NULL;  // stays zero for an unregistered ProgID
  long m_nStyle = 0;
  bool m_bVisible = true;
  long m_nImage = -1;
  std::string m_strAccelKey;
  long m_nAccelModifiers = 0;  // 2 Ctrl, 1 Alt, 4 Shift
  _variant_t m_params;         // as the attribute read gives it (null when missing)
};

class CVktAssocSvc {
 public:
  CVktAssocSvc();
  virtual ~CVktAssocSvc();
  CVktAssocSvc(const CVktAssocSvc&) = delete;
  CVktAssocSvc& operator=(const CVktAssocSvc&) = delete;

  // A service view fills the menu (LoadMenu) and opens a chosen service (ActivateInFrame).
  [[nodiscard]] virtual HRESULT Init() { return E_NOTIMPL; }
  [[nodiscard]] virtual HRESULT Activate(REFCLSID clsid, const VARIANT& context) {
    (void)clsid, (void)context;
    return E_NOTIMPL;
  }

  // Reads the menu once; a failure leaves it unread, to be asked again.
  [[nodiscard]] HRESULT LoadMenu(IUnknown* instance, const wchar_t* progId);
  // Activate with the class and parameters of the node at index (E_INVALIDARG for none).
  [[nodiscard]] HRESULT ActivateItem(int index);
  // Opens the service in the frame behind window (its IVktFrame).
  [[nodiscard]] static HRESULT ActivateInFrame(IUnknown* window, REFCLSID clsid, const VARIANT& context);
  // Deletes the nodes and starts an empty menu.
  void Clear();

  HMENU GetMenuHandle() const { return m_menu.GetSafeHmenu(); }
  bool IsLoaded() const { return m_bLoaded; }
  int GetNodeCount() const { return int(m_nodes.size()); }
  const CRtCfgNode* GetNode(int index) const;

 private:
  // Fills menu from first and its following siblings; item ids are the nodes' indexes + 1.
  void FillMenu(HMENU menu, IXMLDOMNode* first, IVktInstance* instance);

  std::vector<CRtCfgNode*> m_nodes;  // owned
  CMenu m_menu;
  bool m_bLoaded = false;
};
