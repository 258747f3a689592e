// The one clock of the process: "now" and "today" as OLE dates (local time). Tests pin it so that they
// can stand on either side of a date that changes behaviour.
#pragma once

#include "platform/com/com.h"

// Days since 1899-12-30 of a calendar date (proleptic Gregorian), usable in constant tables.
constexpr DATE EsfDate(int year, int month, int day) {
  // Days from 1970-01-01 by the civil-from-days inverse; 1899-12-30 is day -25569.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days1970 = long(era) * 146097 + doe - 719468;
  return DATE(days1970 + 25569);
}

// Current local date and time.
DATE EsfNow();
// Current local date at midnight.
DATE EsfToday();

// Seconds since 1970-01-01 UTC by the same clock (the pinned moment taken as local time): for spans
// between computers, which a change of local time must not stretch.
long long EsfEpochSeconds();

// Pins the clock at the given moment until ClearEsfClockForTests.
void SetEsfClockForTests(DATE now);
void ClearEsfClockForTests();
