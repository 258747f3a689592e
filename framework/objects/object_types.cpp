/*
 * Sorts object types, numbered by negative values, into kinds 0 to 3 through a fixed table, and
 * creates the PDM handler object for a type when the host calls for one. The kind queries scan the
 * table linearly and touch nothing else. Handler creation passes three gates in order: the ERP
 * check, the table, then a setting read from the host's database. The table is the only state kept
 * here; the setting is read anew on each request, so a change in the database takes effect at the
 * next call.
 */
#include "framework/objects/object_types.h"

#include "framework/objects/vkt_fields.h"
#include "morfalon/rt_instance.h"
#include "platform/com/runtime.h"

namespace {

// Rows are grouped by kind, not sorted by type, so a lookup cannot use a binary search. Kind 0
// rows carry GUID_NULL and the rows of kinds 1 to 3 a GUID of their own. Each type stands in one
// row only, which gives it a single kind.
std::vector<PdmObjectTypeEntry>* BuildTable() {
  return new std::vector<PdmObjectTypeEntry>{
      {-213, GUID_NULL, 0},
      {-141, GUID_NULL, 0},
      {-140, GUID_NULL, 0},
      {-135, GUID_NULL, 0},
      {-47, GUID_NULL, 0},
      {-46, GUID_NULL, 0},
      {-45, GUID_NULL, 0},
      {-43, GUID_NULL, 0},
      {-40, GUID_NULL, 0},
      {-39, GUID_NULL, 0},
      {-38, GUID_NULL, 0},
      {-37, GUID_NULL, 0},
      {-36, GUID_NULL, 0},
      {-34, GUID_NULL, 0},
      {-33, GUID_NULL, 0},
      {-32, GUID_NULL, 0},
      {-31, GUID_NULL, 0},
      {-30, GUID_NULL, 0},
      {-29, GUID_NULL, 0},
      {-28, GUID_NULL, 0},
      {-27, GUID_NULL, 0},
      {-26, GUID_NULL, 0},
      {-16, GUID_NULL, 0},
      {-9, GUID_NULL, 0},
      {-8, GUID_NULL, 0},
      {-7, GUID_NULL, 0},
      {-6, GUID_NULL, 0},
      {-5, GUID_NULL, 0},
      {-4, GUID_NULL, 0},
      {-3, GUID_NULL, 0},
      {-2, GUID_NULL, 0},
      {-1, GUID_NULL, 0},
      {-210, MakeGuid("3CC6CBBD-BC95-4FE4-B487-715D767E1D01"), 1},
      {-199, MakeGuid("1193205E-342F-4F83-8F8F-0F4B071CE204"), 1},
      {-198, MakeGuid("C25B8B05-1DA3-4C30-A7DB-C54AD6372436"), 1},
      {-191, MakeGuid("EC79E810-F382-442C-A958-B54B0481E0D8"), 1},
      {-190, MakeGuid("881BE7B5-90D3-4718-8812-371C1D7348AB"), 1},
      {-187, MakeGuid("EB4D1448-9020-418A-AEF7-A5990F861705"), 1},
      {-186, MakeGuid("9AE8CBEE-1534-40CF-81C9-A07FE3A6B411"), 1},
      {-184, MakeGuid("9BA16A95-AD32-4DCD-A8B6-C820C450F08B"), 1},
      {-183, MakeGuid("1035F42C-19A0-4727-8F88-7AFC0C1A8F98"), 1},
      {-182, MakeGuid("1C642123-8FB1-4BB7-965B-48EBE0B5F7EB"), 1},
      {-181, MakeGuid("072958E8-BDDF-4CD3-A28A-A42E43DB3232"), 1},
      {-180, MakeGuid("2FACEDC8-446A-4650-9716-0E69211BFF47"), 1},
      {-179, MakeGuid("55483656-51F5-40F6-982E-4EB2D0D8A689"), 1},
      {-178, MakeGuid("0B6BA9D6-C84B-450F-A2E2-FA0E4954514C"), 1},
      {-177, MakeGuid("01909FAC-2622-4F40-83B0-E7595DEA8EB1"), 1},
      {-176, MakeGuid("3F19DD37-D11A-4301-9C0B-3975A49C2ACF"), 1},
      {-175, MakeGuid("56CE2F97-3F71-4A99-AB1B-89377714F0E2"), 1},
      {-174, MakeGuid("1361FCFC-664F-4418-9E6B-76D7BF96252D"), 1},
      {-173, MakeGuid("9805BB5D-C2C7-4A99-9F2F-C2463AA9D2FB"), 1},
      {-172, MakeGuid("D263C6E1-B9C7-429E-9F62-EEF5BE7C9FD4"), 1},
      {-171, MakeGuid("4A8FC687-B40E-4987-AD49-09C3AA7BCF27"), 1},
      {-170, MakeGuid("761F2AD1-E029-4210-8655-4F96AEC4AD84"), 1},
      {-169, MakeGuid("1BAB07BC-7933-4CA0-8742-7E101EE5C646"), 1},
      {-168, MakeGuid("1F8211CE-84BC-4268-9B8A-6D8857C9655E"), 1},
      {-167, MakeGuid("A8648324-C744-4F8A-AB59-088AC6E82F45"), 1},
      {-166, MakeGuid("B88B2D74-FA7D-4E34-AEE2-744E43EE7F74"), 1},
      {-150, MakeGuid("21C6FB68-0BC8-4C1D-BC91-4D15B558FFEB"), 1},
      {-139, MakeGuid("9603A3C2-0CCE-4D80-B3B7-3CD778484792"), 1},
      {-209, MakeGuid("0115BE63-1084-439A-9938-A31DF11D8B70"), 2},
      {-204, MakeGuid("68D89F69-5925-4D54-9A8E-4E864B0F943B"), 2},
      {-203, MakeGuid("EBED6F01-4FC2-4043-BD04-221B29132FB8"), 2},
      {-202, MakeGuid("F94EC3CA-665E-43FE-B95E-2A93D29720D2"), 2},
      {-201, MakeGuid("1C3A3D87-D89C-4CF4-8BE7-979A1DC2AD7E"), 2},
      {-200, MakeGuid("BB424E09-AF5E-4A3C-B71E-6194D7986D41"), 2},
      {-136, MakeGuid("377F0679-E72E-40B9-B593-ABDE79CAE751"), 2},
      {-55, MakeGuid("875FCB48-2AF9-4C77-951A-E496ED9E776E"), 2},
      {-54, MakeGuid("97D54FFF-6F5D-46F3-A0C5-A8AAA896CC90"), 2},
      {-53, MakeGuid("9BD9CF42-8E85-4F40-9807-4B6962973F08"), 2},
      {-52, MakeGuid("9B2B8EB8-AA0F-4FCF-8C62-BEC545472410"), 2},
      {-49, MakeGuid("4C804443-2FAE-40E8-A40E-9CC8FEA20CAB"), 2},
      {-48, MakeGuid("FB68E8B6-DB0E-4C9E-B876-960ECFFCE716"), 2},
      {-21, MakeGuid("3B15C816-DF45-4533-B8A3-A913E6EDFCBE"), 2},
      {-17, MakeGuid("9E58ADB0-2FC0-4D0B-97A3-96295A6C0C38"), 2},
      {-14, MakeGuid("89D97F34-6346-4708-A632-2DA609D7E367"), 2},
      {-12, MakeGuid("642EB766-6D2B-4FE3-8C29-7701D6E00F33"), 2},
      {-192, MakeGuid("B21B1A12-607B-4275-842E-5C8A318C97C2"), 3},
      {-188, MakeGuid("D9A22197-C471-4A1D-B1EC-17DAF2A840BC"), 3},
  };
}

}  // namespace

// The first call builds the table, and the language makes that initialization safe when several
// threads arrive together. The reference stays valid afterwards because the vector is never freed.
const std::vector<PdmObjectTypeEntry>& GetObjectTypeTable() {
  // Built once, never destroyed: objects may still ask while the module unloads.
  static const std::vector<PdmObjectTypeEntry>* table = BuildTable();
  return *table;
}

BOOL IsObjectTypeOfKind(LONG type, LONG kind) {
  // The wanted entry has GUID_NULL whatever the kind, so the comparison must leave the GUID out:
  // otherwise no row of kinds 1 to 3 could match.
  const PdmObjectTypeEntry wanted{type, GUID_NULL, kind};
  for (const PdmObjectTypeEntry& entry : GetObjectTypeTable())
    if (entry == wanted) return TRUE;
  return FALSE;
}

BOOL IsObjectTypeOfKind0(LONG type) { return IsObjectTypeOfKind(type, 0); }
BOOL IsObjectTypeOfKind1(LONG type) { return IsObjectTypeOfKind(type, 1); }
BOOL IsObjectTypeOfKind2(LONG type) { return IsObjectTypeOfKind(type, 2); }
BOOL IsObjectTypeOfKind3(LONG type) { return IsObjectTypeOfKind(type, 3); }

// Tries the kinds in turn: -192 misses at 0, 1 and 2 and matches at 3, while -44 has no row and
// gives FALSE after four scans. A row of a new kind 4 would stay unknown until the bound is
// raised.
BOOL IsKnownObjectType(LONG type) {
  for (LONG kind = 0; kind <= 3; ++kind)
    if (IsObjectTypeOfKind(type, kind)) return TRUE;
  return FALSE;
}

// Outside ERP, or without an instance, the answer is S_OK with 0, so success alone does not mean
// that a setting was read.
[[nodiscard]] HRESULT ReadPdmType(LONG* value) {
  if (!value) return E_POINTER;
  *value = 0;
  CComPtr<IVktInstance> instance = CRtInstance::GetInstanceNoAssert();
  if (!instance || !CRtInstance::IsERP()) return S_OK;
  try {
    IUnknown* answer = nullptr;
    HRESULT hr = instance->GetParamFromDb(716, &answer);
    if (FAILED(hr)) return hr;
    _RecordsetPtr rs;
    hr = rs.QueryFrom(answer);
    // Released before the result is checked, so that a failed query does not leak the reference;
    // the recordset pointer holds its own.
    if (answer) answer->Release();
    if (FAILED(hr)) return hr;
    // A query may succeed and still leave no recordset; that is reported as a failure, not as the
    // value 0.
    if (!rs) return E_POINTER;
    ReadFieldLong(rs, L"syp_PdmType", value);
    return S_OK;
  } catch (const _com_error& e) {
    *value = 0;
    return e.Error();
  }
}

// A failed read counts as not set, so callers cannot tell a database error from a stored 0.
BOOL IsPdmTypeSet() {
  LONG value = 0;
  return SUCCEEDED(ReadPdmType(&value)) && value != 0 ? TRUE : FALSE;
}

// Returns a null handler for every refusal or failure, with no error code; the second argument has
// no effect.
IObslugaPdmPtr CreateObslugaPdm(LONG type, LONG /*subType*/) {
  IObslugaPdmPtr handler;
  // The table first: the module's own (positive) types never ask the host.
  if (!CRtInstance::IsERP() || !IsKnownObjectType(type) || !IsPdmTypeSet()) return handler;
  try {
    CComPtr<IUnknown> unknown;
    if (FAILED(unknown.CoCreateInstance(CLSID_CoObslugaPdm))) return handler;
    // An object without the handler's interface is no handler: the callers take a null one as none.
    if (SUCCEEDED(OleRun(unknown))) (void)unknown.QueryInterface(&handler);
  } catch (const _com_error&) {
    // Drops whatever the handler held when the exception came, so the caller gets null.
    handler = nullptr;
  }
  return handler;
}
