// Text, value and type conversion between VARIANTs and SQLite, and error reporting.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <limits>
#include <mutex>

#include "platform/ado/ado_internal.h"
#include "platform/ado/sqlite_reasons.h"
#include "platform/base/clock.h"
#include "platform/base/disk_reserve.h"
#include "platform/base/text_util.h"

namespace ado {

// ---- text ----------------------------------------------------------------------------------------
std::wstring FromBstr(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
// Goes by the counted length, so a null character inside the text is kept.
BSTR MakeBstr(const std::wstring& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }

// Folding works one character for one, so texts of different lengths are never equal and the loop
// can index both by the same position.
bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(FoldCase(c));
  return s;
}

// ---- errors --------------------------------------------------------------------------------------
[[nodiscard]] HRESULT Fail(HRESULT hr, const std::wstring& description, REFIID iid, const wchar_t* source) {
  return ComSetErrorInfo(hr, description.c_str(), iid, source);
}

std::wstring SqliteMessage(sqlite3* db, int rc, const std::wstring& file) {
  // SQLite's own message is read for the names it carries, and only where it is this failure's.
  const char* msg =
      db && (sqlite3_extended_errcode(db) == rc || sqlite3_errcode(db) == rc) ? sqlite3_errmsg(db) : nullptr;
  const std::string reason = esf_ado::SqliteReason(rc, msg, ToUtf8(file));
  return FromUtf8(reason.data(), reason.size());
}

// An extended code carries its detail above the low byte, which is the primary code:
// SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT. The module's own
// kMoneyNotHeld is compared whole, before the mask can mix it up with one of SQLite's.
[[nodiscard]] HRESULT HrFromSqlite(int rc) {
  if (rc == kMoneyNotHeld) return DISP_E_OVERFLOW;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DB_E_ABORTLIMITREACHED;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return DB_SEC_E_PERMISSIONDENIED;
    case SQLITE_CONSTRAINT:
      // A duplicate key is told apart from the other constraints (NOT NULL, CHECK, foreign key),
      // which takes the whole extended code and not the masked one.
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_ROWID)
        return DB_E_ERRORSINCOMMAND;
      return DB_E_INTEGRITYVIOLATION;
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return DB_E_ERRORSOCCURRED;
    case SQLITE_NOMEM:
      return E_OUTOFMEMORY;
    case SQLITE_FULL:
      // A full disk is one the person can act on: said as such, not as a failure of no kind.
      NoteRefusedWrite();
      return STG_E_MEDIUMFULL;
    case SQLITE_IOERR:
      // A write past the process's file-size limit (a temporary file's, a journal's) finds no room too, said
      // as the limit: the failed call's errno is still the thread's.
      if (errno != EFBIG) return E_FAIL;
      NoteRefusedWrite();
      return STG_E_MEDIUMFULL;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return E_FAIL;
    default:
      return DB_E_ERRORSINCOMMAND;
  }
}

// ---- types ---------------------------------------------------------------------------------------
VARTYPE VarTypeOf(DataTypeEnum type) {
  // ReadColumn uses this map to choose the form a stored value is handed out in, and Coerce to
  // choose what an incoming value is converted to, so a change here alters both directions.
  switch (type) {
    case adSmallInt:
      return VT_I2;
    case adInteger:
      return VT_I4;
    case adBigInt:
      return VT_I8;
    case adTinyInt:
      return VT_I1;
    case adUnsignedTinyInt:
      return VT_UI1;
    case adSingle:
    case adDouble:
    case adDecimal:
    case adNumeric:
      // Decimal and numeric travel as doubles; of the types here only adCurrency keeps exact
      // ten-thousandths.
      return VT_R8;
    case adCurrency:
      return VT_CY;
    case adDate:
    case adDBTimeStamp:
      return VT_DATE;
    case adBoolean:
      return VT_BOOL;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
      return VARTYPE(VT_ARRAY | VT_UI1);
    case adVariant:
    case adEmpty:
      // VT_VARIANT asks for no conversion: ReadColumnAs gives the value as it is stored and Coerce
      // copies its input.
      return VT_VARIANT;
    default:
      return VT_BSTR;  // the text types, adBSTR, adGUID
  }
}
bool IsTextType(DataTypeEnum t) {
  switch (t) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
      return true;
    default:
      return false;
  }
}
bool IsBinaryType(DataTypeEnum t) { return t == adBinary || t == adVarBinary || t == adLongVarBinary; }
bool IsLongType(DataTypeEnum t) { return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary; }

// Gives the size of a type that has one by itself. The answer -1 means it has none, as for bounded
// text and binary, where TypeFromDeclaration takes the declared size instead.
LONG DefaultDefinedSize(DataTypeEnum t) {
  switch (t) {
    case adBoolean:
    case adSmallInt:
      return 2;
    case adInteger:
    case adSingle:
      return 4;
    case adTinyInt:
    case adUnsignedTinyInt:
      return 1;
    case adBigInt:
    case adDouble:
    case adCurrency:
    case adDate:
      return 8;
    case adDBTimeStamp:
      return 16;
    case adLongVarWChar:
      return 1073741823;
    case adLongVarChar:
    case adLongVarBinary:
      return 2147483647;
    default:
      return -1;
  }
}

// Splits a declared column type into name and size and looks the name up. NVARCHAR(50) gives
// adVarWChar with size 50, VARCHAR(MAX) gives adLongVarChar with 2147483647, and DECIMAL(10,2)
// gives adDouble with 8, its digits ignored. A null declaration, as SQLite reports for an
// expression, or an unknown name returns the default ColumnType.
ColumnType TypeFromDeclaration(const char* declared) {
  ColumnType r;
  if (!declared) return r;
  std::string d;
  for (const char* p = declared; *p; ++p) d += char(std::toupper(static_cast<unsigned char>(*p)));
  // The size in parentheses: NVARCHAR(50), VARCHAR(MAX).
  LONG size = -1;
  bool max = false;
  const size_t open = d.find('(');
  if (open != std::string::npos) {
    // Without a closing parenthesis the count comes out huge and substr simply takes the rest of
    // the text.
    const std::string inner = d.substr(open + 1, d.find(')', open) - open - 1);
    if (inner.find("MAX") != std::string::npos)
      max = true;
    else
      size = std::atoi(inner.c_str());
    // "NVARCHAR (50)" leaves a blank behind the name here, which has to go because the table is
    // matched exactly.
    d = d.substr(0, open);
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  struct Entry {
    const char* name;
    DataTypeEnum type;
  };
  static const Entry kTypes[] = {
      {"INT", adInteger},
      {"INTEGER", adInteger},
      {"SMALLINT", adSmallInt},
      {"TINYINT", adUnsignedTinyInt},
      {"BIGINT", adBigInt},
      {"BIT", adBoolean},
      {"BOOLEAN", adBoolean},
      {"DATETIME", adDate},
      {"DATE", adDate},
      {"SMALLDATETIME", adDate},
      {"DATETIME2", adDate},
      {"MONEY", adCurrency},
      {"SMALLMONEY", adCurrency},
      {"FLOAT", adDouble},
      {"REAL", adDouble},
      {"DOUBLE", adDouble},
      {"DOUBLE PRECISION", adDouble},
      {"DECIMAL", adDouble},
      {"NUMERIC", adDouble},
      {"NVARCHAR", adVarWChar},
      {"NCHAR", adWChar},
      {"NTEXT", adLongVarWChar},
      {"VARCHAR", adVarChar},
      {"CHAR", adChar},
      {"TEXT", adLongVarChar},
      {"UNIQUEIDENTIFIER", adGUID},
      {"VARBINARY", adVarBinary},
      {"BINARY", adBinary},
      {"IMAGE", adLongVarBinary},
      {"BLOB", adLongVarBinary},
  };
  for (const Entry& e : kTypes) {
    if (d != e.name) continue;
    r.type = e.type;
    // A missing size leaves -1 and an unreadable one gives 0 from atoi, so both count as
    // unbounded, like MAX. The long types are left out because they already are.
    if ((IsTextType(e.type) || IsBinaryType(e.type)) && !IsLongType(e.type) && (max || size <= 0)) {
      // No size (or MAX): unbounded.
      r.type = IsBinaryType(e.type)                          ? adLongVarBinary
               : (e.type == adVarWChar || e.type == adWChar) ? adLongVarWChar
                                                             : adLongVarChar;
    }
    // The declared size survives only for bounded text and binary; any other type gets the default
    // of its final type, which may have just become a long one.
    r.definedSize = (IsLongType(r.type) || size <= 0 || !(IsTextType(r.type) || IsBinaryType(r.type)))
                        ? DefaultDefinedSize(r.type)
                        : size;
    return r;
  }
  return r;
}

// ---- dates ---------------------------------------------------------------------------------------
std::string FormatIsoDate(DATE date) {
  // Round to the second first, so that 23:59:59.6 becomes the next day.
  const double seconds = std::round(date * 86400.0);
  // A date that VariantTimeToSystemTime refuses gives an empty string, which BindValue reports as
  // a mismatch.
  SYSTEMTIME st;
  if (!VariantTimeToSystemTime(seconds / 86400.0, &st)) return std::string();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return buf;
}

// Takes "YYYY-MM-DD", optionally followed by a blank or T and "HH:MM", then ":SS", then "." and a
// fraction. Anything else returns false with *out untouched, and the readers here then hand the
// value out as text.
[[nodiscard]] bool ParseIsoDate(const char* s, size_t n, DATE* out) {
  auto digits = [&](size_t at, size_t count, int* value) {
    // Checks its own range, because the text is counted and need not end in a null character:
    // KeepText stores none.
    if (at + count > n) return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
  };
  int y, mo, d, h = 0, mi = 0, se = 0;
  // The test of n has to stand before the direct reads of s[4] and s[7]; only the calls of digits
  // guard themselves.
  if (!digits(0, 4, &y) || n < 10 || s[4] != '-' || !digits(5, 2, &mo) || s[7] != '-' || !digits(8, 2, &d))
    return false;
  // Seconds beyond the whole second, held apart because they are added away from zero at the end.
  // An OLE date before 30 December 1899 is negative and its time of day counts by magnitude: -1.25
  // is 06:00 on 29 December 1899.
  double fraction = 0;
  if (n > 10) {
    // A length of 11 to 15 cannot hold hours and minutes, and n < 16 stops it before s[13] is
    // read.
    if ((s[10] != ' ' && s[10] != 'T') || !digits(11, 2, &h) || n < 16 || s[13] != ':' || !digits(14, 2, &mi))
      return false;
    size_t at = 16;
    if (n > 16) {
      if (s[16] != ':' || !digits(17, 2, &se)) return false;
      at = 19;
      if (n > 19) {
        if (s[19] != '.') return false;
        double scale = 0.1;
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01, a quarter
        // of a second.
        for (at = 20; at < n && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10) fraction += (s[at] - '0') * scale;
      }
    }
    // Whatever is left over, such as a zone suffix, makes the whole text no date.
    if (at != n) return false;
  }
  if (h > 23 || mi > 59 || se > 59) return false;
  DATE date;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // By this rule 2000 has a 29 February and 1900 has none.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The quick way takes only dates checked in full here. Earlier years, and months or days out of
  // range, go to MakeOleDate, whose refusal is this function's.
  if (y >= 1900 && mo >= 1 && mo <= 12 && d >= 1 && d <= kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) {
    // Days and the time of day add up directly from 1900 on (earlier dates count the time backwards).
    date = EsfDate(y, mo, d) + (h * 3600 + mi * 60 + se) / 86400.0;
  } else if (!MakeOleDate(y, mo, d, h, mi, se, &date)) {
    return false;
  }
  *out = date + (date >= 0 ? fraction : -fraction) / 86400.0;
  return true;
}

// ---- money ---------------------------------------------------------------------------------------
[[nodiscard]] bool MoneyFromReal(double value, LONGLONG* out) {
  // The result counts ten-thousandths, so 12.34 becomes 123400. NaN and the infinities have no
  // amount and are refused before any arithmetic.
  if (!std::isfinite(value)) return false;
  if (std::fabs(value) < 1e11) {
    // Every ten-thousandth below 10^11 has a double of its own, nearer to it than to any other.
    *out = LONGLONG(std::round(value * 10000.0));
    return true;
  }
  // From 10^11 on, a double stands for the amount of 15 significant digits nearest to it (the digits every
  // double holds), which has at most 3 places: the digits times a power of ten, exactly.
  char buf[32];
  // One digit before the point and 14 after it make 15 significant ones. 123456789012.345 prints
  // as 1.23456789012345e+11, so digits is 123456789012345 and exponent 11; one multiplication by
  // ten gives 1234567890123450 ten-thousandths.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  unsigned long long digits = 0;
  // Only digits are collected, so the decimal mark is skipped whatever character it is.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + unsigned(*p - '0');
  if (*p != 'e') return false;
  const int exponent = std::atoi(p + 1);  // of the first digit; at least 11 here
  // The amount is digits * 10^(exponent - 14), in ten-thousandths digits * 10^(exponent - 10).
  for (int i = 0; i < exponent - 10; ++i) {
    // This is the largest LONGLONG divided by ten and cut; one more, times ten, no longer fits.
    // Testing before each multiplication also keeps digits itself from wrapping.
    if (digits > 922337203685477580ull) return false;
    digits *= 10;
  }
  // The negative side reaches one further. The negation below works from digits - 1 because
  // 9223372036854775808 has no positive LONGLONG to be negated.
  if (digits > (negative ? 9223372036854775808ull : 9223372036854775807ull)) return false;
  *out = negative ? (digits == 0 ? 0 : -LONGLONG(digits - 1) - 1) : LONGLONG(digits);
  return true;
}

// Succeeds only if the double reads back through MoneyFromReal as the very same amount.
// 123456789012.3456 has 16 significant digits: it reads back as 123456789012.3460, so it is
// refused and BindValue returns kMoneyNotHeld.
[[nodiscard]] bool RealForMoney(LONGLONG money, double* out) {
  // Negated as unsigned, since the lowest LONGLONG has no positive counterpart.
  const unsigned long long magnitude =
      money < 0 ? 0ull - static_cast<unsigned long long>(money) : static_cast<unsigned long long>(money);
  char text[48];
  // Going through text rounds once, in strtod; turning a large count into a double and then
  // dividing could round twice. The four-digit padding keeps 5 as 0.0005.
  std::snprintf(text, sizeof text, "%s%llu.%04llu", money < 0 ? "-" : "", magnitude / 10000, magnitude % 10000);
  const double real = std::strtod(text, nullptr);  // the double nearest to the amount
  LONGLONG back = 0;
  if (!MoneyFromReal(real, &back) || back != money) return false;
  *out = real;
  return true;
}

// Looks through a by-reference variant just as BindValue does, so the message names the amount
// that was refused there. A value that is not currency would show as 0.0000.
std::wstring MoneyNotHeldText(const VARIANT& value) {
  const VARIANT* p = &value;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  const LONGLONG money = p->vt == VT_CY ? p->cyVal.int64 : 0;
  const unsigned long long magnitude =
      money < 0 ? 0ull - static_cast<unsigned long long>(money) : static_cast<unsigned long long>(money);
  wchar_t text[48];
  std::swprintf(text, std::size(text), L"%ls%llu.%04llu", money < 0 ? L"-" : L"", magnitude / 10000, magnitude % 10000);
  return std::wstring(L"The amount ") + text +
         L" has a fraction and more than 15 significant digits: the database does not hold it exactly.";
}

// ---- reading -------------------------------------------------------------------------------------
void SetInteger(VARIANT* out, sqlite3_int64 value) {
  // A whole number takes the 32-bit form where it fits and VT_I8 otherwise, so cells of one column
  // can differ in type: 2147483647 is VT_I4 and 2147483648 is VT_I8.
  if (value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max()) {
    out->vt = VT_I4;
    out->lVal = LONG(value);
  } else {
    out->vt = VT_I8;
    out->llVal = value;
  }
}

namespace {
// The fallback of ReadColumnAs: hands a value out in the type SQLite stored it in, when the wanted
// type cannot carry it.
void SetNatural(sqlite3_stmt* stmt, int col, int storage, VARIANT* out) {
  switch (storage) {
    case SQLITE_INTEGER: {
      SetInteger(out, sqlite3_column_int64(stmt, col));
      break;
    }
    case SQLITE_FLOAT:
      out->vt = VT_R8;
      out->dblVal = sqlite3_column_double(stmt, col);
      break;
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      // Asked after the text call, so that the count is of the UTF-8 bytes just returned.
      const int len = sqlite3_column_bytes(stmt, col);
      out->vt = VT_BSTR;
      out->bstrVal = MakeBstr(FromUtf8(t, size_t(len)));
      break;
    }
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt, col);
      // Fails only out of memory, which leaves the value Empty, as a text that cannot be had is left null.
      (void)MakeByteArrayVariant(data, size_t(sqlite3_column_bytes(stmt, col)), out);
      break;
    }
    default:
      out->vt = VT_NULL;
      break;
  }
}

// Text without the wide intermediate when it is plain ASCII.
BSTR TextToBstr(const char* t, int len) {
  wchar_t buffer[256];
  // Text too long for the stack buffer goes straight to the general decoder.
  if (len > int(std::size(buffer))) return MakeBstr(FromUtf8(t, size_t(len)));
  unsigned char high = 0;
  for (int i = 0; i < len; ++i) {
    // Gathers the bits of every byte, so one test after the loop tells whether any was outside
    // ASCII.
    high |= static_cast<unsigned char>(t[i]);
    buffer[i] = wchar_t(static_cast<unsigned char>(t[i]));
  }
  // A high bit means a character of several bytes, which the byte-by-byte copy would split into
  // several; the buffer is dropped and the text decoded properly.
  if (high & 0x80) return MakeBstr(FromUtf8(t, size_t(len)));
  return SysAllocStringLen(buffer, UINT(len));
}
}  // namespace

void ReadColumn(sqlite3_stmt* stmt, int col, DataTypeEnum type, VARIANT* out, RowStore* keep) {
  ReadColumnAs(stmt, col, VarTypeOf(type), out, keep);
}

void ReadColumnAs(sqlite3_stmt* stmt, int col, VARTYPE vt, VARIANT* out, RowStore* keep) {
  // One value handle instead of a look-up per column call; connections run without SQLite's mutex
  // and on one thread, so reading through it is safe.
  sqlite3_value* value = sqlite3_column_value(stmt, col);
  // Read before any value is fetched, because the type is undefined after SQLite converts a value.
  // Storage belongs to the value and not to the column, so it is the first choice and the wanted
  // type the second; a break in the cases below leads to SetNatural.
  const int storage = sqlite3_value_type(value);
  switch (storage) {
    case SQLITE_NULL:
      out->vt = VT_NULL;
      return;
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_value_int64(value);
      switch (vt) {
        case VT_I4:
        case VT_VARIANT:
          SetInteger(out, v);
          return;
        case VT_I8:
          out->vt = VT_I8;
          out->llVal = v;
          return;
        case VT_I2:
          // A number too large for the declared type is kept, not cut: 40000 in a SMALLINT column
          // falls through to SetNatural and arrives as VT_I4. The byte case below does the same
          // with 300.
          if (v >= std::numeric_limits<SHORT>::min() && v <= std::numeric_limits<SHORT>::max()) {
            out->vt = VT_I2;
            out->iVal = SHORT(v);
            return;
          }
          break;
        case VT_UI1:
          if (v >= 0 && v <= 255) {
            out->vt = VT_UI1;
            out->bVal = BYTE(v);
            return;
          }
          break;
        case VT_BOOL:
          out->vt = VT_BOOL;
          out->boolVal = v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
          return;
        case VT_R8:
          out->vt = VT_R8;
          out->dblVal = double(v);
          return;
        case VT_CY:
          // 922337203685477 * 10000 still fits a LONGLONG, and one unit more would overflow.
          if (v >= -922337203685477LL && v <= 922337203685477LL) {  // whole units the currency holds
            out->vt = VT_CY;
            out->cyVal.int64 = v * 10000;
            return;
          }
          break;
        default:
          break;
      }
      break;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_value_double(value);
      switch (vt) {
        case VT_R8:
        case VT_VARIANT:
          out->vt = VT_R8;
          out->dblVal = v;
          return;
        case VT_BOOL:
          out->vt = VT_BOOL;
          out->boolVal = v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
          return;
        case VT_CY: {
          LONGLONG cy = 0;
          // Reads back the fractions that BindValue stored as REAL. One beyond the currency's
          // range stays a double.
          if (MoneyFromReal(v, &cy)) {
            out->vt = VT_CY;
            out->cyVal.int64 = cy;
            return;
          }
          break;
        }
        default:
          break;
      }
      break;
    }
    case SQLITE_TEXT: {
      // Text in a numeric or boolean column is not parsed: SetNatural gives it as a string.
      if (vt != VT_BSTR && vt != VT_DATE && vt != VT_VARIANT) break;
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const size_t n = size_t(sqlite3_value_bytes(value));
      // With a store at hand, no BSTR is made yet. The cell notes where the copied bytes lie,
      // their length in the pRecInfo field and the type wanted, and Materialize finishes it when
      // needed. Such a cell is no ordinary VARIANT, and its pointer is good only as long as the
      // store.
      if (keep) {
        out->vt = kVtRawText;
        out->wReserved1 = vt == VT_DATE ? VT_DATE : VT_BSTR;
        out->rec.pvRecord = const_cast<char*>(keep->KeepText(t, n));
        out->rec.pRecInfo = reinterpret_cast<void*>(n);
        return;
      }
      DATE d;
      // A text that is no date in this form is still returned, as a string.
      if (vt == VT_DATE && ParseIsoDate(t, n, &d)) {
        out->vt = VT_DATE;
        out->date = d;
        return;
      }
      out->vt = VT_BSTR;
      out->bstrVal = TextToBstr(t, int(n));
      return;
    }
    default:
      break;
  }
  // Reached by blobs and by each value whose wanted type could not take it.
  SetNatural(stmt, col, storage, out);
}

void Materialize(VARIANT* cell) {
  // Any other cell is already finished, so a second call does nothing.
  if (cell->vt != kVtRawText) return;
  const char* t = static_cast<const char*>(cell->rec.pvRecord);
  const size_t n = reinterpret_cast<size_t>(cell->rec.pRecInfo);
  const VARTYPE target = cell->wReserved1;
  // Pointer, length and target are taken out above because the date or string written below shares
  // their memory. The bytes stay with the store.
  VariantInit(cell);
  DATE d;
  if (target == VT_DATE && ParseIsoDate(t, n, &d)) {
    cell->vt = VT_DATE;
    cell->date = d;
    return;
  }
  cell->vt = VT_BSTR;
  cell->bstrVal = TextToBstr(t, int(n));
}

[[nodiscard]] HRESULT ReadCellSlow(const VARIANT& cell, VARIANT* out) {
  if (cell.vt != kVtRawText) return VariantCopy(out, &cell);
  // The raw cell is copied bit by bit and only the copy is finished, so the stored cell stays raw.
  // The string made belongs to out, which is overwritten here without being cleared and so must
  // hold nothing to free.
  VARIANT copy = cell;
  Materialize(&copy);
  *out = copy;
  return S_OK;
}

// ---- binding -------------------------------------------------------------------------------------
int BindValue(sqlite3_stmt* stmt, int index, const VARIANT& v) {
  const VARIANT* p = &v;
  // One level of reference is followed, as in Coerce and MoneyNotHeldText.
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  switch (p->vt) {
    case VT_EMPTY:
    case VT_NULL:
      return sqlite3_bind_null(stmt, index);
    case VT_ERROR:
      // This code marks an argument left out, which is stored as NULL; any other error value is no
      // data.
      return p->scode == ADO_E_PARAMNOTFOUND ? sqlite3_bind_null(stmt, index) : SQLITE_MISMATCH;
    case VT_I1:
      return sqlite3_bind_int64(stmt, index, p->cVal);
    case VT_I2:
      return sqlite3_bind_int64(stmt, index, p->iVal);
    case VT_I4:
    case VT_INT:
      return sqlite3_bind_int64(stmt, index, p->lVal);
    case VT_I8:
      return sqlite3_bind_int64(stmt, index, p->llVal);
    case VT_UI1:
      return sqlite3_bind_int64(stmt, index, p->bVal);
    case VT_UI2:
      return sqlite3_bind_int64(stmt, index, p->uiVal);
    case VT_UI4:
    case VT_UINT:
      return sqlite3_bind_int64(stmt, index, p->ulVal);
    case VT_UI8:
      // SQLite's integers are signed, so a value above 9223372036854775807 would come back
      // negative.
      if (p->ullVal > ULONGLONG(std::numeric_limits<sqlite3_int64>::max())) return SQLITE_MISMATCH;
      return sqlite3_bind_int64(stmt, index, sqlite3_int64(p->ullVal));
    case VT_BOOL:
      // VARIANT_TRUE is -1, but the database gets 1.
      return sqlite3_bind_int(stmt, index, p->boolVal ? 1 : 0);
    case VT_R4:
      return sqlite3_bind_double(stmt, index, p->fltVal);
    case VT_R8:
      return sqlite3_bind_double(stmt, index, p->dblVal);
    case VT_CY: {
      // Whole amounts stay integers so that integer comparisons and sums keep exact; an amount with a
      // fraction is a REAL only where that REAL reads back as the same amount.
      if (p->cyVal.int64 % 10000 == 0) return sqlite3_bind_int64(stmt, index, p->cyVal.int64 / 10000);
      // 12.00 is 120000 ten-thousandths and was bound above as the integer 12; 12.50 is 125000 and
      // goes on as the REAL 12.5.
      double real = 0;
      if (!RealForMoney(p->cyVal.int64, &real)) return kMoneyNotHeld;
      return sqlite3_bind_double(stmt, index, real);
    }
    case VT_DATE: {
      const std::string text = FormatIsoDate(p->date);
      if (text.empty()) return SQLITE_MISMATCH;
      // The string dies on return, so SQLite is told to make its own copy.
      return sqlite3_bind_text(stmt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    case VT_BSTR: {
      // A null BSTR has length 0 and is stored as empty text, not as NULL.
      const std::string text = ToUtf8(p->bstrVal ? p->bstrVal : L"", SysStringLen(p->bstrVal));
      return sqlite3_bind_text(stmt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    default:
      if (p->vt == (VT_ARRAY | VT_UI1)) {
        const BYTE* data = nullptr;
        size_t size = 0;
        if (FAILED(ReadByteArrayVariant(p, &data, &size))) return SQLITE_MISMATCH;
        // A null pointer would bind NULL, so an empty array passes the address of this byte with
        // size 0 and stays an empty blob.
        static const BYTE kEmpty = 0;
        // SQLite keeps the pointer without copying, so the caller's array has to live until the
        // bindings are cleared or replaced, as AdoStatement::Run does before it returns.
        return sqlite3_bind_blob64(stmt, index, size ? data : &kEmpty, size, SQLITE_STATIC);
      }
      return SQLITE_MISMATCH;
  }
}

// ---- coercion ------------------------------------------------------------------------------------
[[nodiscard]] HRESULT Coerce(const VARIANT& inRef, DataTypeEnum type, LONG definedSize, VARIANT* out) {
  const VARIANT* in = &inRef;
  if (in->vt == (VT_BYREF | VT_VARIANT) && in->pvarVal) in = in->pvarVal;
  // Cleared before the input is read, so the two must not be the same variant. After a refusal out
  // holds no value.
  VariantClear(out);
  // Empty, null and a left-out argument all become NULL, whatever the type, and skip the size
  // checks.
  if (in->vt == VT_EMPTY || in->vt == VT_NULL || (in->vt == VT_ERROR && in->scode == ADO_E_PARAMNOTFOUND)) {
    out->vt = VT_NULL;
    return S_OK;
  }
  const VARTYPE vt = VarTypeOf(type);
  if (vt == VT_VARIANT) return VariantCopy(out, in);
  if (vt == (VT_ARRAY | VT_UI1)) {
    if (in->vt != (VT_ARRAY | VT_UI1)) return DISP_E_TYPEMISMATCH;
    const BYTE* data = nullptr;
    size_t size = 0;
    HRESULT hr = ReadByteArrayVariant(in, &data, &size);
    if (FAILED(hr)) return hr;
    // The limit counts bytes; a size of 0 or less sets none.
    if (type != adLongVarBinary && definedSize > 0 && size > size_t(definedSize)) return DISP_E_OVERFLOW;
    return VariantCopy(out, in);
  }
  // Refused here so that VariantChangeType never gets to decide what bytes mean as text.
  if (vt == VT_BSTR && in->vt == (VT_ARRAY | VT_UI1)) return DISP_E_TYPEMISMATCH;
  HRESULT hr = VariantChangeType(out, in, 0, vt);
  if (FAILED(hr)) {
    VariantClear(out);
    return hr;
  }
  // Text that is too long is refused, never cut: 51 characters for a size of 50 give
  // DISP_E_OVERFLOW. The long types, adBSTR and a size of 0 or less have no limit.
  if (vt == VT_BSTR && !IsLongType(type) && type != adBSTR && definedSize > 0 &&
      SysStringLen(out->bstrVal) > UINT(definedSize)) {
    VariantClear(out);
    return DISP_E_OVERFLOW;
  }
  return S_OK;
}

// ---- rows ----------------------------------------------------------------------------------------
Row::~Row() {
  // Only the saved earlier values are freed here; the current ones lie in the store's memory and
  // are freed by ~RowStore.
  if (original)
    for (VARIANT& v : *original) VariantClear(&v);
}

RowStore::~RowStore() {
  // Code that puts a string or another owned value into a cell must set this flag, as both
  // Materialize methods do, or the value is never freed.
  if (!owned) return;  // only scalars and raw text: nothing to free one by one
  for (Row& row : rows)
    for (VARIANT& v : row.values)
      if (v.vt == VT_BSTR || (v.vt & (VT_ARRAY | VT_BYREF)) || v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH ||
          v.vt == VT_RECORD)
        VariantClear(&v);
}

void RowStore::IndexNames() {
  // Has to run again whenever the fields change, since Find looks only at this map and would
  // return old positions.
  byName.clear();
  for (size_t i = 0; i < fields.size(); ++i) byName.emplace(Lower(fields[i].name), int(i));  // first one wins
}
// Ignores case by folding the name as IndexNames did; -1 when no field has it.
int RowStore::Find(const std::wstring& name) const {
  auto it = byName.find(Lower(name));
  return it == byName.end() ? -1 : it->second;
}
// ---- blocks --------------------------------------------------------------------------------------
namespace {
constexpr size_t kKeptBlocks = 128;  // up to 8 MB wait for reuse
std::mutex g_blockMutex;
std::vector<void*>& FreeBlocks() {
  static auto* blocks = new std::vector<void*>();  // outlives the stores freed by static destructors
  return *blocks;
}
}  // namespace

void* TakeBlock(size_t bytes) {
  // Only full-size blocks are reused, so any block on the list fits any such request. A reused one
  // still holds its old contents.
  if (bytes == kBlockBytes) {
    std::lock_guard<std::mutex> lock(g_blockMutex);
    if (!FreeBlocks().empty()) {
      void* block = FreeBlocks().back();
      FreeBlocks().pop_back();
      return block;
    }
  }
  return ::operator new(bytes);
}

void GiveBlock(void* block, size_t bytes) {
  if (!block) return;
  // The size must be the one the block was taken with: a smaller block passed off as full would
  // later be handed out as full and overrun.
  if (bytes == kBlockBytes) {
    std::lock_guard<std::mutex> lock(g_blockMutex);
    if (FreeBlocks().size() < kKeptBlocks) {
      FreeBlocks().push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

namespace {
// The size of the next block of a growing run of blocks, at least need bytes (need <= kBlockBytes).
size_t NextBlockBytes(size_t held, size_t need) {
  size_t bytes = BlockBytesAt(held);
  while (bytes < need) bytes *= 2;
  // Doubling can step past kBlockBytes; the cap still covers need, which is never above it.
  return std::min(bytes, kBlockBytes);
}
}  // namespace

Row* RowStore::AddRow(bool init) {
  const size_t n = fields.size();
  VARIANT* values;
  // A row with more cells than a full block can hold gets an array of its own, which keeps the
  // limit NextBlockBytes relies on.
  if (n > kBlockBytes / sizeof(VARIANT)) {
    wide.push_back(std::unique_ptr<VARIANT[]>(new VARIANT[n]));
    values = wide.back().get();
  } else {
    // The cells of a row must lie side by side, so a remainder too small for the whole row is left
    // unused and a new block begun.
    if (blockFree < n) {
      const size_t bytes = NextBlockBytes(blocks.size(), n * sizeof(VARIANT));
      blocks.push_back(NewBlock(bytes));
      blockNext = static_cast<VARIANT*>(blocks.back().get());
      blockFree = bytes / sizeof(VARIANT);
    }
    values = blockNext;
    blockNext += n;
    blockFree -= n;
  }
  Row& row = rows.emplace_back();
  row.values.p = values;
  row.values.n = uint32_t(n);
  // Without init the cells hold whatever the memory held before, and the caller must fill each one
  // before anything reads or frees it.
  if (init)
    for (VARIANT& v : row.values) {
      v.vt = VT_NULL;
      v.llVal = 0;
    }
  // Ids only count upwards, which ById's search depends on.
  row.id = nextId++;
  return &row;
}
const char* RowStore::KeepText(const char* text, size_t length) {
  // A text over a quarter of a block is stored apart, so a new shared block is never begun for it
  // and at most a quarter is wasted at a block's end.
  if (length > kBlockBytes / 4) {
    bigTexts.push_back(std::make_unique<char[]>(length));
    std::memcpy(bigTexts.back().get(), text, length);
    return bigTexts.back().get();
  }
  // The null test matters for an empty text that comes first: it needs no room but still gets a
  // real address.
  if (!textNext || textFree < length) {
    const size_t bytes = NextBlockBytes(texts.size(), length);
    texts.push_back(NewBlock(bytes));
    textNext = static_cast<char*>(texts.back().get());
    textFree = bytes;
  }
  char* at = textNext;
  if (length) std::memcpy(at, text, length);
  // No terminator is added, so the text can only be read together with its length.
  textNext += length;
  textFree -= length;
  return at;
}

void RowStore::Materialize(Row& row) {
  // Set before the strings are made, so that the destructor will look for them.
  owned = true;
  for (VARIANT& v : row.values) ado::Materialize(&v);
}
void RowStore::Materialize(VARIANT* cell) {
  owned = true;
  ado::Materialize(cell);
}

Row* RowStore::ById(uint32_t id) {
  // Rows arrive with rising ids.
  size_t lo = 0, hi = rows.size();
  // Halves the range until lo is the first row whose id is not below the one asked for, so rows
  // must stay in id order.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (rows[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  // That row may be a later one or none at all: with ids 3, 5 and 9, asking for 6 stops at 9 and
  // gives null.
  return lo < rows.size() && rows[lo].id == id ? &rows[lo] : nullptr;
}

}  // namespace ado
