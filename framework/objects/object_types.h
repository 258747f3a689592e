// The host's object types that take part in document management: a fixed table of the host's own
// (negative) object types with a kind 0 to 3, and the host's per-object-type handler CoObslugaPdm,
// created only in ERP mode, with the document-management option on, for a type in the table.
#pragma once

#include <vector>

#include "platform/atl/atlbase.h"
#include "platform/com/com.h"

// The host's per-object-type handler: told about every write (mode 0) and delete (mode 1).
struct IObslugaPdm : IUnknown {
  [[nodiscard]] virtual HRESULT Notify(LONG type, LONG subType, LONG objectId, LONG mode, VARIANT_BOOL flag) = 0;
};
ESF_IID(IObslugaPdm, "96AEA78B-230C-4C0C-8D59-1846AE5B1D5E");
inline constexpr CLSID CLSID_CoObslugaPdm = MakeGuid("84E3F777-36AE-4072-BE04-EEF21C019B15");
typedef CComPtr<IObslugaPdm> IObslugaPdmPtr;

struct PdmObjectTypeEntry {
  LONG type;  // the host's object type (negative)
  GUID guid;  // a class id of the host (null for kind 0); no look-up uses it
  LONG kind;  // 0 to 3
  // Type and kind decide; the GUID takes no part.
  bool operator==(const PdmObjectTypeEntry& other) const { return type == other.type && kind == other.kind; }
};

// The 79 entries, built on first use and kept for the process.
const std::vector<PdmObjectTypeEntry>& GetObjectTypeTable();
BOOL IsObjectTypeOfKind(LONG type, LONG kind);
BOOL IsObjectTypeOfKind0(LONG type);
BOOL IsObjectTypeOfKind1(LONG type);
BOOL IsObjectTypeOfKind2(LONG type);
BOOL IsObjectTypeOfKind3(LONG type);
BOOL IsKnownObjectType(LONG type);

// The document-management switch (host parameter 716, syp_PdmType; NULL counts as 0). Without a host
// instance or outside ERP mode: 0 and S_OK without asking the host.
[[nodiscard]] HRESULT ReadPdmType(LONG* value);
BOOL IsPdmTypeSet();
// The handler for an object type, or none (also when it cannot be created; no error escapes). The
// sub-type is not used.
IObslugaPdmPtr CreateObslugaPdm(LONG type, LONG subType);
