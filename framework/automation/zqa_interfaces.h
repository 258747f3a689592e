// The automation product's interfaces that the module's automation objects implement and call. They
// are declared in the product's type library (LIBID {F1E91071-83CC-4766-90BA-E038B005ACE5}, 1.0),
// which the module does not contain; the vtable order here is the library's.
#pragma once

#include "platform/com/dispatch.h"

// Namespaced interfaces get their ids without an IID_ constant (use __uuidof).
#define ZQA_IID(Type, text)                       \
  template <>                                     \
  struct esf_uuid_traits<Type> {                  \
    static constexpr GUID value = MakeGuid(text); \
  }

inline constexpr GUID LIBID_ZQA = MakeGuid("F1E91071-83CC-4766-90BA-E038B005ACE5");

namespace ZQE {
// Ties an automation object to a host object of the product.
struct IObject : IUnknown {
  [[nodiscard]] virtual HRESULT SetHost(IUnknown* host) = 0;   // 3
  [[nodiscard]] virtual HRESULT Attach(IUnknown* object) = 0;  // 4: makes this object the other's host
  [[nodiscard]] virtual HRESULT Detach(IUnknown* object) = 0;  // 5: the other loses its host
  [[nodiscard]] virtual HRESULT Close() = 0;                   // 6
  [[nodiscard]] virtual HRESULT HostCall7(VARIANT value) = 0;  // 7 to 9: the product's own, passed to the host
  [[nodiscard]] virtual HRESULT HostCall8(VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT GetApplicationObject(IUnknown** object) = 0;  // 9
  [[nodiscard]] virtual HRESULT GetHostInterface(IObject** host) = 0;         // 10
  [[nodiscard]] virtual HRESULT Reserved11(VARIANT a, VARIANT b) = 0;
  [[nodiscard]] virtual HRESULT GetId(VARIANT* id) = 0;  // 12
  [[nodiscard]] virtual HRESULT Reserved13(VARIANT a) = 0;
};
}  // namespace ZQE
ZQA_IID(ZQE::IObject, "43C75C6E-79B6-4A85-8DEA-FFF5AC749916");

namespace ZQA {
struct _ZQA : IDispatch {
  [[nodiscard]] virtual HRESULT get_Application(IDispatch** out) = 0;  // 7
  [[nodiscard]] virtual HRESULT get_Parent(IDispatch** out) = 0;       // 8
  [[nodiscard]] virtual HRESULT get_Name(BSTR* out) = 0;               // 9
  [[nodiscard]] virtual HRESULT get_Description(BSTR* out) = 0;        // 10
  [[nodiscard]] virtual HRESULT get_Reserved(LONG* out) = 0;           // 11
};

struct Iterator;

struct Grid : _ZQA {
  [[nodiscard]] virtual HRESULT GetValue(LONG row, VARIANT column, VARIANT* out) = 0;  // 12
  [[nodiscard]] virtual HRESULT get_CurrentRow(LONG* out) = 0;
  [[nodiscard]] virtual HRESULT SelectRow(LONG row) = 0;
  [[nodiscard]] virtual HRESULT get_SelectedRows(Iterator** out) = 0;
  [[nodiscard]] virtual HRESULT get_Rows(VARIANT column, Iterator** out) = 0;
  [[nodiscard]] virtual HRESULT get_RowCount(LONG* out) = 0;
  [[nodiscard]] virtual HRESULT Redraw() = 0;
  [[nodiscard]] virtual HRESULT get_GridDbId(VARIANT* out) = 0;
  [[nodiscard]] virtual HRESULT get_ContainerName(BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT get_CurrentField(BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT AddContextMenuEntry(BSTR caption) = 0;
  [[nodiscard]] virtual HRESULT Print(LONG number, BSTR text) = 0;
  [[nodiscard]] virtual HRESULT Export(LONG number, BSTR first, BSTR second) = 0;  // 24
};

struct ObiektDefiniowalnyPozycja : _ZQA {
  [[nodiscard]] virtual HRESULT get_SubtypeId(LONG* out) = 0;  // 12
  [[nodiscard]] virtual HRESULT get_SubtypeCode(BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT get_SubtypeTitle(BSTR* out) = 0;
  [[nodiscard]] virtual HRESULT GetValue(VARIANT field, VARIANT* value) = 0;
  [[nodiscard]] virtual HRESULT SetValue(VARIANT field, VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT get_RowProperty(LONG property, VARIANT* value) = 0;
  [[nodiscard]] virtual HRESULT put_RowProperty(LONG property, VARIANT value) = 0;
  [[nodiscard]] virtual HRESULT Edit() = 0;
  [[nodiscard]] virtual HRESULT get_RowId(LONG* out) = 0;
  [[nodiscard]] virtual HRESULT get_ParentId(LONG* out) = 0;
  [[nodiscard]] virtual HRESULT CreateChildObject(LONG kind, IUnknown** out) = 0;
  [[nodiscard]] virtual HRESULT Reserved23() = 0;  // 23
};

struct Iterator : IDispatch {
  [[nodiscard]] virtual HRESULT get__NewEnum(IUnknown** out) = 0;  // 7
  [[nodiscard]] virtual HRESULT get_Count(LONG* out) = 0;          // 8
};
}  // namespace ZQA
ZQA_IID(ZQA::_ZQA, "EF8D68D0-265E-4D6F-9C3B-D677145CADB3");
ZQA_IID(ZQA::Grid, "731B9171-EB18-4AD6-A6CD-D2D1F3EFF235");
ZQA_IID(ZQA::ObiektDefiniowalnyPozycja, "2DBCA67D-62D9-485C-AA91-A7107AAB699A");
ZQA_IID(ZQA::Iterator, "624B85BD-7853-4630-94C4-736B72134099");

namespace System_Windows_Forms {
struct IWin32Window : IUnknown {
  [[nodiscard]] virtual HRESULT get_Handle(LONG_PTR* handle) = 0;  // 3
};
}  // namespace System_Windows_Forms
ZQA_IID(System_Windows_Forms::IWin32Window, "458AB8A2-A1EA-4D7B-8EBE-DEE5D3D9442C");

// The product's application interface (what get_Application answers).
inline constexpr IID IID_ZQAApplication = MakeGuid("F86219C4-E1C0-47A7-BC55-3C0D03761F3D");

// The name and description every automation object of the module gives.
inline constexpr const wchar_t* kZqaObjectName = L"Obiekt ZQ dla Aplikacji";
inline constexpr const wchar_t* kZqaObjectDescription = L"<xml>Obiekt ZQ dla Aplikacji</xml>";
