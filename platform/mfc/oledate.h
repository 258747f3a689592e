// COleDateTime and COleDateTimeSpan over OLE dates; "now" comes from the process clock
// (platform/base/clock.h), so tests can pin it.
#pragma once

#include "platform/com/com.h"
#include "platform/mfc/cstring.h"

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };
  COleDateTimeSpan() = default;
  explicit COleDateTimeSpan(double days) : m_span(days) {}
  COleDateTimeSpan(long days, int hours, int minutes, int seconds)
      : m_span(days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) {}
  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24; }
  double GetTotalMinutes() const { return m_span * 1440; }
  double GetTotalSeconds() const { return m_span * 86400; }
  long GetDays() const { return long(m_span); }
  DateTimeSpanStatus GetStatus() const { return m_status; }
  double m_span = 0;
  DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  COleDateTime() = default;                // valid, 1899-12-30 00:00
  COleDateTime(DATE date) : m_dt(date) {}  // NOLINT: as MFC
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }
  COleDateTime(const SYSTEMTIME& st);  // NOLINT
  COleDateTime(const VARIANT& v);      // NOLINT: VT_DATE, or a value that converts to one

  static COleDateTime GetCurrentTime();

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }
  bool IsValid() const { return m_status == valid; }
  operator DATE() const { return m_dt; }  // NOLINT

  // Each answers 0 on success and 1 (with the status invalid) for a date that does not exist.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
  int GetDayOfYear() const;
  bool GetAsSystemTime(SYSTEMTIME& st) const;

  // strftime-like: %d %m %Y %y %H %M %S %j %%; an invalid date gives "Invalid DateTime", a null one "".
  CString Format(const char* format = "%Y-%m-%d %H:%M:%S") const;
  // Reads "YYYY-MM-DD[ HH:MM[:SS]]", "DD.MM.YYYY[ HH:MM[:SS]]" or "DD-MM-YYYY[ ...]"; false (status
  // invalid) otherwise.
  [[nodiscard]] bool ParseDateTime(const char* text, DWORD flags = 0);

  COleDateTime operator+(const COleDateTimeSpan& s) const { return COleDateTime(m_dt + s.m_span); }
  COleDateTime operator-(const COleDateTimeSpan& s) const { return COleDateTime(m_dt - s.m_span); }
  COleDateTimeSpan operator-(const COleDateTime& o) const { return COleDateTimeSpan(Linear() - o.Linear()); }
  COleDateTime& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
  COleDateTime& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
  bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
  bool operator!=(const COleDateTime& o) const { return !(*this == o); }
  bool operator<(const COleDateTime& o) const { return Linear() < o.Linear(); }
  bool operator>(const COleDateTime& o) const { return Linear() > o.Linear(); }
  bool operator<=(const COleDateTime& o) const { return Linear() <= o.Linear(); }
  bool operator>=(const COleDateTime& o) const { return Linear() >= o.Linear(); }

  DATE m_dt = 0;
  DateTimeStatus m_status = valid;

 private:
  // OLE dates before 1899-12-30 keep a positive time part; this is the value on one line.
  double Linear() const;
  bool Parts(SYSTEMTIME& st) const;
};
