/*
 * Turns the host's configuration entries for one service into a popup menu and opens the service
 * behind a chosen entry. LoadMenu finds the service's element through the host and hands its
 * children to FillMenu, which calls itself for nested popups and keeps one CRtCfgNode for each
 * item or popup it places. The index in m_nodes ties a menu id to its node, so Clear empties the
 * vector and the menu together. A COM error raised while reading comes back from LoadMenu as its
 * code.
 */
#include "framework/services/assoc_svc.h"

#include <cwctype>

#include "platform/atl/atlbase.h"
#include "platform/com/comdef.h"
#include "platform/com/runtime.h"
#include "platform/com/variant_util.h"

namespace {

// Anything but a non-null string, the VT_NULL of a missing attribute included, gives an empty
// text.
std::string Narrow(const VARIANT& v) {
  return v.vt == VT_BSTR && v.bstrVal ? _com_util::ToUtf8(v.bstrVal, SysStringLen(v.bstrVal)) : std::string();
}

std::wstring NameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  std::wstring out;
  if (SUCCEEDED(node->get_nodeName(&name)) && name) out.assign(name, SysStringLen(name));
  SysFreeString(name);
  return out;
}

// XML names are case-sensitive, but here Menu_Popup passes for menu_popup.
bool NameIs(const std::wstring& name, const std::wstring& wanted) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::towlower(name[i]) != std::towlower(wanted[i])) return false;
  return true;
}

// The attribute's value; VT_NULL when the element lacks it. A failed read raises.
_variant_t Attribute(IXMLDOMElement* element, const wchar_t* name) {
  _variant_t value;
  const HRESULT hr = element->getAttribute(_bstr_t(name), &value);
  if (FAILED(hr)) _com_issue_error(hr);
  // A missing attribute can show as S_FALSE or as an empty value; both become VT_NULL, so callers
  // need just one test.
  if (hr == S_FALSE || value.vt == VT_EMPTY) value.vt = VT_NULL;
  return value;
}

void ReadLong(IXMLDOMElement* element, const wchar_t* name, long* out) {
  const _variant_t v = Attribute(element, name);
  // An absent attribute leaves *out alone, which is how the member initializers serve as defaults.
  if (!VariantIsNull(v)) *out = VariantToLongChecked(v);
}

}  // namespace

// ---- CRtCfgNode -----------------------------------------------------------------------------------

CRtCfgNode::CRtCfgNode(IXMLDOMElement* element) {
  m_params.vt = VT_NULL;
  if (!element) return;
  try {
    m_strLabel = Narrow(Attribute(element, L"label"));
    const _variant_t progId = Attribute(element, L"progid");
    if (progId.vt == VT_BSTR && progId.bstrVal) m_strProgId.assign(progId.bstrVal, SysStringLen(progId.bstrVal));
    // An unregistered ProgID is no error here: the entry keeps its label and the reading goes on
    // with a null class.
    if (!m_strProgId.empty() && FAILED(CLSIDFromProgID(m_strProgId.c_str(), &m_clsid))) m_clsid = CLSID_NULL;
    // The order of the reads decides what survives a bad value: a style that does not convert
    // leaves visible, image, the key and params at their defaults, while label, ProgID and class
    // are already set.
    ReadLong(element, L"style", &m_nStyle);
    const _variant_t visible = Attribute(element, L"visible");
    if (!VariantIsNull(visible)) {
      _variant_t b;
      const HRESULT hr = VariantChangeType(&b, &visible, 0, VT_BOOL);
      if (FAILED(hr)) _com_issue_error(hr);
      m_bVisible = b.boolVal != VARIANT_FALSE;
    }
    ReadLong(element, L"image", &m_nImage);
    m_strAccelKey = Narrow(Attribute(element, L"accel_key"));
    ReadLong(element, L"accel_modifier", &m_nAccelModifiers);
    m_params = Attribute(element, L"params");
  } catch (const _com_error&) {
    // The attributes not read yet keep their defaults.
  }
}

std::string CRtCfgNode::GetCaption(bool withAccelerator) const {
  std::string caption = m_strLabel;
  if (!withAccelerator || m_strAccelKey.empty()) return caption;
  std::string shortcut;
  // The table's order is the order in the text, whatever the bit values: modifiers 6 (2 + 4) with
  // key S give "Ctrl+Shift+S". With no modifier bit set, the key stands alone after the tab.
  const struct {
    long bit;
    const char* name;
  } kModifiers[] = {{2, "Ctrl"}, {1, "Alt"}, {4, "Shift"}};
  for (const auto& m : kModifiers)
    if (m_nAccelModifiers & m.bit) shortcut += std::string(shortcut.empty() ? "" : "+") + m.name;
  return caption + "\t" + (shortcut.empty() ? m_strAccelKey : shortcut + "+" + m_strAccelKey);
}

// ---- CVktAssocSvc ---------------------------------------------------------------------------------

// A menu that cannot be made stays null: LoadMenu then places nothing and the view offers no associated service.
CVktAssocSvc::CVktAssocSvc() { (void)m_menu.CreatePopupMenu(); }

CVktAssocSvc::~CVktAssocSvc() {
  for (CRtCfgNode* node : m_nodes) delete node;
}

const CRtCfgNode* CVktAssocSvc::GetNode(int index) const {
  return index >= 0 && index < GetNodeCount() ? m_nodes[size_t(index)] : nullptr;
}

void CVktAssocSvc::Clear() {
  for (CRtCfgNode* node : m_nodes) delete node;
  m_nodes.clear();
  // Destroying a menu also destroys the submenus attached to it, so FillMenu need not keep their
  // handles. A handle taken earlier from GetMenuHandle is invalid from here on.
  m_menu.DestroyMenu();
  (void)m_menu.CreatePopupMenu();  // as in the constructor: a null menu offers no associated service
}

HRESULT CVktAssocSvc::LoadMenu(IUnknown* instance, const wchar_t* progId) {
  if (m_bLoaded) return S_OK;
  try {
    CComQIPtr<IVktInstance> host(instance);
    if (!host) return E_NOINTERFACE;
    const std::wstring xpath = std::wstring(L"/cfg/assoc/assoc_service[@progid='") + (progId ? progId : L"") + L"']";
    CComPtr<IXMLDOMNode> service;
    HRESULT hr = host->GetConfigNode(_bstr_t(xpath.c_str()), &service.p);
    if (FAILED(hr)) return hr;
    // A lookup that succeeds without finding an element ends here; m_bLoaded stays false, so the
    // next call looks again.
    if (!service) return E_FAIL;
    // An earlier attempt may have failed halfway through FillMenu; its nodes and items must go, or
    // the new ids would not start at 1.
    Clear();
    CComPtr<IXMLDOMNode> first;
    if (FAILED(hr = service->get_firstChild(&first.p))) return hr;
    FillMenu(m_menu.GetSafeHmenu(), first, host);
    m_bLoaded = true;
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

void CVktAssocSvc::FillMenu(HMENU menu, IXMLDOMNode* first, IVktInstance* instance) {
  // Every node counts for the position, so an item's position never lies before the items placed
  // already: in effect each placed item is appended.
  UINT position = 0;
  CComPtr<IXMLDOMNode> node(first);
  for (; node; ++position) {
    DOMNodeType type = NODE_INVALID;
    if (const HRESULT hr = node->get_nodeType(&type); FAILED(hr)) _com_issue_error(hr);
    if (type == NODE_ELEMENT) {
      const std::wstring name = NameOf(node);
      const UINT at = position;  // positions past the end append
      if (NameIs(name, L"menu_sep")) {
        InsertMenu(menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      } else {
        CComQIPtr<IXMLDOMElement> element(node);
        auto* cfg = new CRtCfgNode(element);
        const bool popup = NameIs(name, L"menu_popup");
        // Popups are placed without a look at their visible attribute or at the host's ban. For an
        // item just S_FALSE means not banned: S_OK and an error code both hide it.
        const bool shown =
            popup || (cfg->m_bVisible && instance->IsServiceBanned(_bstr_t(cfg->m_strProgId.c_str())) == S_FALSE);
        if (!shown) {
          delete cfg;
        } else {
          // Taken before the push, so id - 1 is the node's index and no item has id 0. Popups use
          // up a number too: an item, a popup and the popup's first item get nodes 0, 1 and 2, and
          // the two items have ids 1 and 3. Separators and hidden entries use none.
          const UINT id = UINT(m_nodes.size() + 1);
          m_nodes.push_back(cfg);
          const std::string caption = cfg->GetCaption(true);
          if (popup) {
            HMENU sub = CreatePopupMenu();
            InsertMenu(menu, at, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(sub), caption.c_str());
            CComPtr<IXMLDOMNode> child;
            if (const HRESULT hr = node->get_firstChild(&child.p); FAILED(hr)) _com_issue_error(hr);
            // The submenu's items go into the same m_nodes, so ids stay unique across the levels.
            FillMenu(sub, child, instance);
          } else {
            InsertMenu(menu, at, MF_BYPOSITION | MF_STRING, id, caption.c_str());
          }
        }
      }
    }
    CComPtr<IXMLDOMNode> next;
    if (const HRESULT hr = node->get_nextSibling(&next.p); FAILED(hr)) _com_issue_error(hr);
    node = next;
  }
}

HRESULT CVktAssocSvc::ActivateItem(int index) {
  const CRtCfgNode* node = GetNode(index);
  if (!node) return E_INVALIDARG;
  // Activate is virtual: the derived view decides how the service opens, and the base class
  // answers E_NOTIMPL.
  return Activate(node->m_clsid, node->m_params);
}

HRESULT CVktAssocSvc::ActivateInFrame(IUnknown* window, REFCLSID clsid, const VARIANT& context) {
  try {
    CComQIPtr<IVktFrame> frame(window);
    if (!frame) return E_NOINTERFACE;
    return frame->ActivateServiceCLSID(clsid, context);
  } catch (const _com_error& e) {
    return e.Error();
  }
}
