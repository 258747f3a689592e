// The module's own COM interfaces and classes, as its type library VestranoLib declares them: all that the
// host sees of the module, which it loads only through the registry.
// Each interface gets its methods, in slot order, with the part that implements it.
#pragma once

#include "platform/com/com.h"

inline constexpr GUID LIBID_VestranoLib = MakeGuid("D8EBBABC-2568-49CB-9DB0-C53C6F7319B5");
// The module's AppID.
inline constexpr GUID APPID_Vestrano = MakeGuid("93A217D8-15D9-431F-9A43-59C79858F4D9");

// The statement header (one e-statement and its parts).
struct ISprawozdanieFinHeader : IUnknown {
  [[nodiscard]] virtual HRESULT Eksportuj() = 0;
  [[nodiscard]] virtual HRESULT get_StatusZatwierdzenia(VARIANT_BOOL* pVal) = 0;
  [[nodiscard]] virtual HRESULT put_StatusZatwierdzenia(VARIANT_BOOL newVal) = 0;
  [[nodiscard]] virtual HRESULT GenerujPlik(BSTR bstrPath) = 0;
  [[nodiscard]] virtual HRESULT get_Nazwa(BSTR* pVal) = 0;
  [[nodiscard]] virtual HRESULT get_Typ(LONG* pVal) = 0;
  [[nodiscard]] virtual HRESULT get_OkresOd(VARIANT* pVal) = 0;
  [[nodiscard]] virtual HRESULT get_OkresDo(VARIANT* pVal) = 0;
  [[nodiscard]] virtual HRESULT get_KodSprawozdania(BSTR* pVal) = 0;
  [[nodiscard]] virtual HRESULT Importuj() = 0;
  [[nodiscard]] virtual HRESULT DrukujNaglowek() = 0;
  [[nodiscard]] virtual HRESULT DrukujElement(LONG lTyp, LONG bZbiorczy, LONG lKopie, LONG lTypWydruku, LONG lIdWydruku,
                                              BSTR strDrukarka, DATE dtDataNaWydruku) = 0;
  [[nodiscard]] virtual HRESULT get_HeaderId(VARIANT* pVal) = 0;
};
ESF_IID(ISprawozdanieFinHeader, "C039B1CE-2837-4D4E-A3F6-DB10DDDF73E7");

// One part of a statement.
struct ISprawozdanieFinElement : IUnknown {
  [[nodiscard]] virtual HRESULT get_StatusZatwierdzenia(VARIANT_BOOL* pVal) = 0;
  [[nodiscard]] virtual HRESULT put_StatusZatwierdzenia(VARIANT_BOOL newVal) = 0;
};
ESF_IID(ISprawozdanieFinElement, "59604639-1981-4B0C-9BF6-8375D853FE55");

// What a new element is made from: its header, its element type and its source statement.
struct ISprawozdanieFinElementParam : IUnknown {
  [[nodiscard]] virtual HRESULT get_IdNaglowka(LONG* pVal) = 0;
  [[nodiscard]] virtual HRESULT put_IdNaglowka(LONG newVal) = 0;
  [[nodiscard]] virtual HRESULT get_IdWersja(LONG* pVal) = 0;
  [[nodiscard]] virtual HRESULT put_IdWersja(LONG newVal) = 0;
  [[nodiscard]] virtual HRESULT get_IdZrodla(VARIANT* pVal) = 0;
  [[nodiscard]] virtual HRESULT put_IdZrodla(VARIANT newVal) = 0;
  [[nodiscard]] virtual HRESULT get_Zrodlo(IDispatch** pVal) = 0;
  [[nodiscard]] virtual HRESULT put_Zrodlo(IDispatch* newVal) = 0;
};
ESF_IID(ISprawozdanieFinElementParam, "739EFB17-FFD2-4882-9030-63C4843E4464");

struct IVktWnd;
struct IVktInstance;
// The electronic sending of one statement.
struct ISprawozdanieWysylka : IUnknown {
  // The signatures window (checks the signing right).
  [[nodiscard]] virtual HRESULT Podpis(IVktWnd* pWnd, IVktInstance* pInstance) = 0;
  // Writes the signed statement to a file the person chooses: S_OK, S_FALSE when cancelled,
  // 0x800418C6 without a signed statement, 0x800418C7 when the file is not written.
  [[nodiscard]] virtual HRESULT Eksportuj() = 0;
};
ESF_IID(ISprawozdanieWysylka, "CEF38AA0-87BD-4510-BFCC-E7647CF2496B");

// No methods of its own.
struct IPkdLookup : IUnknown {};
ESF_IID(IPkdLookup, "5B87520A-AA20-45D3-BA4E-DA5F47514FA9");

// No methods of its own.
struct ISprawozdaniaFinansoweSvc : IUnknown {};
ESF_IID(ISprawozdaniaFinansoweSvc, "EB79E838-0BB3-4A42-A8D0-95A9D0E80DB1");

inline constexpr CLSID CLSID_CoPkdLookup = MakeGuid("E94DF5AE-376C-465B-852F-FBC1115808A3");
inline constexpr CLSID CLSID_CoSprawozdaniaFinansoweSvc = MakeGuid("1FFFDF3F-7D7C-4ACF-82FF-7E29CEAE0EC4");
inline constexpr CLSID CLSID_CoSprawozdanieFinElement = MakeGuid("DD6CCC6A-E6AF-4874-828C-E6732F702F56");
inline constexpr CLSID CLSID_CoSprawozdanieFinElementParam = MakeGuid("9AF00A77-97A2-41D2-9F39-6474D2B8B61D");
inline constexpr CLSID CLSID_CoSprawozdanieFinHeader = MakeGuid("1F202F96-0A52-4591-8760-F3BAF48FEEDC");
inline constexpr CLSID CLSID_CoSprawozdanieWysylka = MakeGuid("F2AC7CC3-BC25-4649-BDF8-0CBECFB833B6");
// The host stand-in's definable object: made by the module's class factory, never registered (esf
// asks the module for it by this id).
inline constexpr CLSID CLSID_CoObiektDefiniowalny = MakeGuid("3F0B8E52-7C1D-4E6A-9B27-51D8A4C6E093");
