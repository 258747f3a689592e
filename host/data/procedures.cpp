// The host's stored procedures of own flags, as functions the ADO layer runs by name on the calling
// command's connection (so inside the caller's transaction).
#include "host/data/host_database.h"
#include "host/data/sql_util.h"

namespace esf::host {
namespace {

_variant_t Param(Parameters* parameters, const wchar_t* name) {
  return parameters->GetItem(_variant_t(name))->GetValue();
}

// The comment of a flag, at most 1000 characters.
_variant_t Comment(Parameters* parameters) {
  _variant_t value = Param(parameters, L"@Komentarz");
  if (value.vt != VT_BSTR || !value.bstrVal) return _variant_t(L"");
  std::wstring text(value.bstrVal, SysStringLen(value.bstrVal));
  if (text.size() > 1000) text.resize(1000);
  return _variant_t(text);
}

template <class F>
[[nodiscard]] HRESULT Run(F&& body) {
  try {
    body();
    return S_OK;
  } catch (const _com_error& e) {
    IErrorInfo* info = e.ErrorInfo();
    if (info) {
      SetErrorInfo(0, info);
      info->Release();
    }
    return e.Error();
  }
}

// Sets (or changes) the flag of an object in a group; a new row takes the group's object type from the
// group's other rows (0 when it has none).
[[nodiscard]] HRESULT SpFlaguj(_Connection* cn, Parameters* p, _Recordset**) {
  return Run([&] {
    const _variant_t group = Param(p, L"@IdGrupyFlag"), user = Param(p, L"@IdUzytkownika"),
                     object = Param(p, L"@IdObiektu"), flag = Param(p, L"@IdFlagi"), comment = Comment(p);
    const LONG changed =
        ExecuteSql(cn,
                   L"UPDATE fl_Wartosc SET flw_IdFlagi = ?, flw_Komentarz = ?, flw_IdUzytkownika = ?, "
                   L"flw_CzasOstatniejZmiany = GETDATE() WHERE flw_IdGrupyFlag = ? AND flw_IdObiektu = ?",
                   {flag, comment, user, group, object});
    if (changed == 0)
      ExecuteSql(cn,
                 L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz, "
                 L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) SELECT ?, IFNULL((SELECT MIN(flw_TypObiektu) FROM "
                 L"fl_Wartosc WHERE flw_IdGrupyFlag = ?), 0), ?, ?, ?, ?, GETDATE()",
                 {group, group, object, flag, comment, user});
  });
}

[[nodiscard]] HRESULT SpZdejmijFlage(_Connection* cn, Parameters* p, _Recordset**) {
  return Run([&] {
    ExecuteSql(cn, L"DELETE FROM fl_Wartosc WHERE flw_IdGrupyFlag = ? AND flw_IdObiektu = ?",
               {Param(p, L"@IdGrupyFlag"), Param(p, L"@IdObiektu")});
  });
}

// Appends a comment to the object's flag of the group; an object without one takes the given flag.
[[nodiscard]] HRESULT SpDopiszKomentarz(_Connection* cn, Parameters* p, _Recordset**) {
  return Run([&] {
    const _variant_t group = Param(p, L"@IdGrupyFlag"), type = Param(p, L"@TypObiektu"),
                     object = Param(p, L"@IdObiektu"), comment = Comment(p), user = Param(p, L"@IdUzytkownika"),
                     flag = Param(p, L"@IdFlagi");
    const LONG changed = ExecuteSql(
        cn,
        L"UPDATE fl_Wartosc SET flw_Komentarz = SUBSTRING(ISNULL(flw_Komentarz, '') || ?, 1, 1000), "
        L"flw_IdUzytkownika = ?, flw_CzasOstatniejZmiany = GETDATE() WHERE flw_IdGrupyFlag = ? AND flw_TypObiektu = ? "
        L"AND flw_IdObiektu = ?",
        {comment, user, group, type, object});
    if (changed == 0 && !VariantIsNullOrEmpty(flag))
      ExecuteSql(cn,
                 L"INSERT INTO fl_Wartosc (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, flw_Komentarz, "
                 L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (?, ?, ?, ?, ?, ?, GETDATE())",
                 {group, type, object, flag, comment, user});
  });
}

}  // namespace

void RegisterHostProcedures() {
  RegisterAdoProcedure(L"spFlaguj", &SpFlaguj);
  RegisterAdoProcedure(L"spZdejmijFlage", &SpZdejmijFlage);
  RegisterAdoProcedure(L"spDopiszKomentarz", &SpDopiszKomentarz);
}

}  // namespace esf::host
