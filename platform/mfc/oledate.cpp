/*
 * Converts between OLE dates, calendar parts and text. An OLE date is a double: the whole part
 * counts days from 1899-12-30 and the fraction is the time of day. Calendar parts and parsed text
 * go in through SetDateTime, which sets value and status together; the getters and Format read
 * through Parts, which refuses every status but valid. Linear serves differences and ordering,
 * where the raw double misleads before 1899-12-30.
 */
#include "platform/mfc/oledate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/parse_number.h"

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const VARIANT& v) {
  // Null is kept apart from a failed conversion: Format gives an empty text for the one and
  // "Invalid DateTime" for the other.
  if (v.vt == VT_NULL) {
    m_status = null;
    return;
  }
  VARIANT d;
  VariantInit(&d);
  if (FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) {
    m_status = invalid;
    return;
  }
  m_dt = d.date;
  VariantClear(&d);
}

COleDateTime COleDateTime::GetCurrentTime() {
  // Whole seconds, as the system time gives them.
  DATE now = EsfNow();
  double day = std::floor(now);
  // A fraction of 0.5 gives 43200 seconds. Just short of midnight it rounds to 86400, and the sum
  // then falls on the next day.
  double secs = std::round((now - day) * 86400.0);
  return COleDateTime(day + secs / 86400.0);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  DATE d = 0;
  // A two-digit year is refused, not completed with a century. Month and day are left to
  // MakeOleDate.
  if (year < 100 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      !MakeOleDate(year, month, day, hour, minute, second, &d)) {
    // The value is reset too, so no earlier date survives under the invalid status.
    m_dt = 0;
    m_status = invalid;
    return 1;
  }
  m_dt = d;
  m_status = valid;
  return 0;
}

double COleDateTime::Linear() const {
  if (m_dt >= 0) return m_dt;
  // -1.25 means day -1 at 06:00, later than -1.0 although the number is smaller. ceil gives -1,
  // the remainder -0.25 is subtracted, and -0.75 sorts after -1 as the time does.
  double day = std::ceil(m_dt);
  return day - (m_dt - day);
}

bool COleDateTime::Parts(SYSTEMTIME& st) const {
  // ParseDateTime can set invalid and leave an older date in m_dt, so the status decides before
  // the value is read.
  if (m_status != valid) return false;
  return VariantTimeToSystemTime(m_dt, &st) != 0;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const { return Parts(st); }

int COleDateTime::GetYear() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wYear : -1;
}
int COleDateTime::GetMonth() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wMonth : -1;
}
int COleDateTime::GetDay() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wDay : -1;
}
int COleDateTime::GetHour() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wHour : -1;
}
int COleDateTime::GetMinute() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wMinute : -1;
}
int COleDateTime::GetSecond() const {
  SYSTEMTIME st{};
  return Parts(st) ? st.wSecond : -1;
}
int COleDateTime::GetDayOfWeek() const {
  SYSTEMTIME st{};
  // SYSTEMTIME counts from Sunday as 0, so Saturday's 6 becomes 7.
  return Parts(st) ? st.wDayOfWeek + 1 : -1;
}
int COleDateTime::GetDayOfYear() const {
  SYSTEMTIME st{};
  if (!Parts(st)) return -1;
  DATE first = 0;
  MakeOleDate(st.wYear, 1, 1, 0, 0, 0, &first);
  // floor drops the time: 1 February at 18:00 lies 31 whole days past first, which gives 32.
  return int(std::floor(Linear()) - first) + 1;
}

CString COleDateTime::Format(const char* format) const {
  if (m_status == null) return CString();
  SYSTEMTIME st{};
  if (!Parts(st)) return CString("Invalid DateTime");
  std::string out;
  char buf[16];
  for (const char* p = format ? format : ""; *p; ++p) {
    // A lone percent sign at the very end is copied as it is, since no letter follows it.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case 'd':
        std::snprintf(buf, sizeof buf, "%02d", st.wDay);
        break;
      case 'm':
        std::snprintf(buf, sizeof buf, "%02d", st.wMonth);
        break;
      case 'Y':
        std::snprintf(buf, sizeof buf, "%04d", st.wYear);
        break;
      case 'y':
        std::snprintf(buf, sizeof buf, "%02d", st.wYear % 100);
        break;
      case 'H':
        std::snprintf(buf, sizeof buf, "%02d", st.wHour);
        break;
      case 'M':
        std::snprintf(buf, sizeof buf, "%02d", st.wMinute);
        break;
      case 'S':
        std::snprintf(buf, sizeof buf, "%02d", st.wSecond);
        break;
      case 'j':
        std::snprintf(buf, sizeof buf, "%03d", GetDayOfYear());
        break;
      case '%':
        std::snprintf(buf, sizeof buf, "%%");
        break;
      default:
        // An unknown letter keeps its percent sign, so %Q comes out as %Q.
        std::snprintf(buf, sizeof buf, "%%%c", *p);
        break;
    }
    out += buf;
  }
  return CString(out);
}

namespace {

// count numbers joined by sep at p (digits each, within what an int holds), p moved past them; false for
// anything else, a number past an int's range too: a year typed as 4294969296 is no year 2000.
[[nodiscard]] bool ReadJoinedNumbers(const char*& p, char sep, int count, int* out) {
  // at runs ahead and p moves only on success, so the caller can try another form from the same
  // place. After a failure out may hold the first numbers.
  const char* at = p;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && *at++ != sep) return false;
    const char* start = at;
    while (*at >= '0' && *at <= '9') ++at;
    if (!ParseWholeNumber<int>(std::string_view(start, size_t(at - start)), &out[i])) return false;
  }
  p = at;
  return true;
}

}  // namespace

bool COleDateTime::ParseDateTime(const char* text, DWORD) {
  int a = 0, b = 0, c = 0, h = 0, mi = 0, s = 0;
  char sep = 0;
  const char* t = text ? text : "";
  while (*t == ' ') ++t;
  int date[3] = {0, 0, 0};
  const char* rest = t;
  if (ReadJoinedNumbers(rest, '-', 3, date)) {
    sep = '-';
  } else if (rest = t; ReadJoinedNumbers(rest, '.', 3, date)) {
    sep = '.';
  } else {
    m_status = invalid;
    return false;
  }
  a = date[0], b = date[1], c = date[2];
  while (*rest == ' ' || *rest == 'T') ++rest;
  if (*rest) {
    int time[3] = {0, 0, 0};
    const char* at = rest;
    // The long form is tried first: the short one would accept the front of 12:30:15 and leave
    // ":15" unread, which refuses the text.
    if (!ReadJoinedNumbers(at, ':', 3, time)) {
      at = rest;
      if (!ReadJoinedNumbers(at, ':', 2, time)) {
        m_status = invalid;
        return false;
      }
    }
    h = time[0], mi = time[1], s = time[2];
    rest = at;
    while (*rest == ' ') ++rest;
    if (*rest) {
      m_status = invalid;
      return false;
    }
  }
  int year, month, day;
  // With dashes, a first number above 31 cannot be a day, so 2024-03-05 is read year first and
  // 05-03-2024 day first. Dots mean day first.
  if (sep == '-' && a > 31) {
    year = a, month = b, day = c;
  } else {
    day = a, month = b, year = c;
  }
  return SetDateTime(year, month, day, h, mi, s) == 0;
}
