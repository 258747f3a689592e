// Own flags ("Flagi własne"): user-defined markers of the host on business objects. A flag belongs
// to a flag group and has a number in it; an object carries at most one flag of a group, with a
// comment. Definitions are rows of fl__Flagi, flags set on objects rows of fl_Wartosc; setting and
// removing go through the host's stored procedures spFlaguj, spZdejmijFlage and spDopiszKomentarz.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_host.h"
#include "morfalon/vkt_interfaces.h"
#include "platform/ado/ado.h"

constexpr LONG VKT_NO_FLAG = LONG(0x80000000u);  // no group, no flag

// ---- flag queries --------------------------------------------------------------------------------
// Scalar reads on the connection (any interface of an ADO connection). Any failure gives VT_NULL, as
// does a row that is not there.
_variant_t GetObjectFlagId(IUnknown* connection, LONG group, LONG objectId);
// column: one of fl__Flagi's integer columns.
_variant_t GetFlagColumnValue(IUnknown* connection, LONG flagId, const std::wstring& column);
_variant_t GetFlagSetRight(IUnknown* connection, LONG flagId);    // flg_IdUprNadaj
_variant_t GetFlagClearRight(IUnknown* connection, LONG flagId);  // flg_IdUprZdejmij
_variant_t GetDefaultFlagId(IUnknown* connection, LONG group);
_variant_t GetFlagText(IUnknown* connection, LONG flagId);            // text of up to 50
_variant_t GetFlagDefaultComment(IUnknown* connection, LONG flagId);  // text of up to 1000

typedef _variant_t (*FlagRightGetter)(IUnknown* connection, LONG flagId);
// The user's right to set (GetFlagSetRight) or remove (GetFlagClearRight) a flag. A flag id that is
// not an integer and a flag without a right pass; on refusal the host's text and "\n" are appended
// to message (once: not when message has that text already) and the check fails.
[[nodiscard]] bool CheckFlagRight(IVktInstance* instance, IUnknown* connection, const VARIANT& flagId,
                                  std::string* message, FlagRightGetter getter);

// The default own flag of a business object being saved, inside the save's transaction and on its
// connection (CObiektZObslugaAutoFlag::GetConnection). A new object takes the group's default flag or
// its explicit flag, whichever has the higher id; an edited object with an explicit flag and a
// comment gets the comment appended. A refused right or a veto of the automation product is no error
// (S_OK); a database or COM error is answered as its HRESULT (the save then rolls back).
// instance: the object's host instance (its IPx2Instance, when it answers it, is asked first).
[[nodiscard]] HRESULT ApplyDefaultFlag(CObiektZObslugaAutoFlag& object, IVktInstance* instance);

// The text as an info tip titled "Flagi własne" at the window of the host frame's active service
// view; nothing when the host has no frame, no active view or the view has no window.
void ShowFlagsMessage(IVktInstance* instance, const std::string& text);
