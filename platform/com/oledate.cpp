// OLE dates: days since 1899-12-30, the time of day as the fraction.
#include <cmath>

#include "platform/com/com.h"

namespace {
// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // shifted year and needs no special case.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1899-12-30 gives era 4, yoe 299, doy 304 and doe 109511, so unixDays is 584388 + 109511 -
  // 719468 = -25569 and the result is day 0.
  const long unixDays = era * 146097 + long(doe) - 719468;
  return unixDays + 25569;  // 1970-01-01 is OLE day 25569
}
void CivilFromDays(long oleDays, long* y, unsigned* m, unsigned* d) {
  long z = oleDays - 25569 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // The correction terms take the leap days out of doe, so that dividing by 365 gives the year
  // within the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = long(yoe) + era * 400 + (*m <= 2);
}
bool ValidCivil(int year, int month, int day) {
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}
}  // namespace

bool MakeOleDate(int year, int month, int day, int hour, int minute, int second, DATE* out) {
  if (!out || !ValidCivil(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return false;
  const double days = double(DaysFromCivil(year, unsigned(month), unsigned(day)));
  // 06:00 is the fraction 0.25, so 1899-12-29 06:00, on day -1, becomes -1.25.
  const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time still counts forward, so it is subtracted from the negative day number.
  *out = days >= 0 ? days + frac : days - frac;
  return true;
}

int SystemTimeToVariantTime(const SYSTEMTIME* st, DATE* date) {
  if (!st) return FALSE;
  // The day of the week and the milliseconds of st are not used.
  return MakeOleDate(st->wYear, st->wMonth, st->wDay, st->wHour, st->wMinute, st->wSecond, date) ? TRUE : FALSE;
}

int VariantTimeToSystemTime(DATE date, SYSTEMTIME* st) {
  // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
  if (!st || !(date > -657435.0 && date < 2958466.0)) return FALSE;
  double whole = std::trunc(date);
  // The sign belongs to the day alone: -1.25 splits into day -1 and 0.25, which is 06:00.
  double frac = std::fabs(date - whole);
  long secs = std::lround(frac * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    whole += date >= 0 ? 1 : -1;
  }
  long y;
  unsigned m, d;
  CivilFromDays(long(whole), &y, &m, &d);
  st->wYear = WORD(y);
  st->wMonth = WORD(m);
  st->wDay = WORD(d);
  // The remainder of a negative day is negative, hence the added 7: day -1 gives (-1 + 7 + 6) % 7
  // = 5, a Friday.
  st->wDayOfWeek = WORD(((long(whole) % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  st->wHour = WORD(secs / 3600);
  st->wMinute = WORD((secs / 60) % 60);
  st->wSecond = WORD(secs % 60);
  st->wMilliseconds = 0;
  return TRUE;
}
