// The framework's message table: one text per framework result code, formatted with the caller's
// 8-bit arguments (%1, %2, ... in the text, used in the order passed).
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

// Framework result codes used across the module.
constexpr HRESULT VKT_E_OBJECTLOCKED = HR(0x80040F19);  // the object is locked by someone else
constexpr HRESULT VKT_E_DBCONCURRENCY = HR(0x80040F1A);
constexpr HRESULT VKT_E_DBVALUE = HR(0x80040F1B);
constexpr HRESULT VKT_E_DBINTEGRITY = HR(0x80040F1C);
constexpr HRESULT VKT_E_DBPERMISSION = HR(0x80040F1D);
constexpr HRESULT VKT_E_DBBUSY = HR(0x80040F1E);
constexpr HRESULT VKT_E_LOCKTIMEOUT = HR(0x80040F1F);  // lock section or database wait ran out
constexpr HRESULT VKT_E_DATABASE = HR(0x80040F20);
constexpr HRESULT VKT_E_NOCURRENTRECORD = HR(0x80040F2F);
constexpr HRESULT VKT_E_SQLCOMMAND = HR(0x80040F34);
constexpr HRESULT VKT_E_NOTRANSACTION = HR(0x80040F41);
constexpr HRESULT VKT_E_PERIODLOCKED = HR(0x80040F99);
constexpr HRESULT VKT_E_SAVECANCELLED = HR(0x800411C9);
constexpr HRESULT VKT_E_PARAMETERNOTFOUND = HR(0x800411EC);
constexpr HRESULT VKT_E_EDITREFUSEDQUIETLY = HR(0x8004134C);
constexpr HRESULT VKT_E_DIALOGANSWER4 = HR(0x80041355);
constexpr HRESULT VKT_E_OPERATIONBLOCKED = HR(0x8004142C);
constexpr HRESULT VKT_E_QUIETFAILURE = HR(0x80041501);
constexpr HRESULT VKT_E_HANDLERLOCKED = HR(0x800417FD);
// A person's query (a definition's SQL) stopped at its bound of time or data: its error information says
// which, in words, and is passed on as it is (the same code of the data layer means a busy database).
constexpr HRESULT VKT_E_QUERYBOUND = HR(0x80041502);

class CPelSmartMessage {
 public:
  // The text of code with the arguments put in; a code the table does not hold gives a general text
  // naming the code. flags and language are accepted for the callers' form; the table has one language.
  static std::string FormatMessage(HRESULT code, DWORD flags, DWORD language, const std::vector<std::string>& args);
  // The bare text of code, or null when the table does not hold it.
  static const char* FindText(HRESULT code);
};

// True for the codes of the framework's message table.
bool IsPelError(HRESULT code);
