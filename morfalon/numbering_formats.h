// The numbering of definable objects: the host's numbering service, and its formats (fo_FormatNumeracji), a
// pattern whose "{nr}" stands for the format's counter and "{rok}" for the current year, with the counter of
// the numbers taken so far.
#pragma once

#include <string>

#include "morfalon/vkt_host.h"
#include "platform/ado/ado.h"

struct IFactoryObjectData;

// The host's numbering service of definable objects: the number an object gets automatically (taken when
// the object is saved) and the number the format gives next, both without taking one.
struct INumeracja : IUnknown {
  [[nodiscard]] virtual HRESULT GetAutomaticNumber(IVktDataFactory* factory, IFactoryObjectData* data, LONG format,
                                                   BSTR* number) = 0;
  [[nodiscard]] virtual HRESULT GetPredictedNumber(IVktDataFactory* factory, IFactoryObjectData* data, LONG format,
                                                   BSTR* number) = 0;
};
ESF_IID(INumeracja, "62F2B7D3-FDF8-4CC8-9531-84B57938CBD6");
inline constexpr CLSID CLSID_CoNumeracja = MakeGuid("2D807F5F-93BC-42D5-B2F8-E3A63732956E");

// The number the format gives next, not taken: S_FALSE and an empty number when there is no such format.
// A number an object holds already is never given: the next one free is. Database failures are raised as
// _com_error.
[[nodiscard]] HRESULT PredictFactoryNumber(_Connection* connection, LONG format, std::wstring* number);
// Takes the format's next number that no object holds: its counter goes up on the connection, in the
// caller's transaction, so that the write lock keeps two savers from one number. S_FALSE and an empty number
// when there is no such format. Database failures are raised as _com_error.
[[nodiscard]] HRESULT TakeFactoryNumber(_Connection* connection, LONG format, std::wstring* number);
// True when an object other than the one of id self (fo_Obiekt) holds the number in the number field of a
// definition numbered by the format; for the format -1 (none), in the column of the definition's objects. Numbers
// are compared as a person reads them (NameKey: blanks around and letter case make no other number); blanks
// alone are no number.
// Database failures are raised as _com_error.
[[nodiscard]] bool FactoryNumberHeld(_Connection* connection, LONG format, LONG definition, const std::wstring& column,
                                     const std::wstring& number, LONG self);
// The pattern with the counter and the year put in.
std::wstring FormatFactoryNumber(const std::wstring& pattern, LONG counter, int year);
