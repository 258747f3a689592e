#include "platform/mfc/oledate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/base/clock.h"

COleDateTime::COleDateTime(const SYSTEMTIME& st) {
  SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const VARIANT& v) {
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
  double secs = std::round((now - day) * 86400.0);
  return COleDateTime(day + secs / 86400.0);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  DATE d = 0;
  if (year < 100 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      !MakeOleDate(year, month, day, hour, minute, second, &d)) {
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
  double day = std::ceil(m_dt);
  return day - (m_dt - day);
}

bool COleDateTime::Parts(SYSTEMTIME& st) const {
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
  return Parts(st) ? st.wDayOfWeek + 1 : -1;
}
int COleDateTime::GetDayOfYear() const {
  SYSTEMTIME st{};
  if (!Parts(st)) return -1;
  DATE first = 0;
  MakeOleDate(st.wYear, 1, 1, 0, 0, 0, &first);
  return int(std::floor(Linear()) - first) + 1;
}

CString COleDateTime::Format(const char* format) const {
  if (m_status == null) return CString();
  SYSTEMTIME st{};
  if (!Parts(st)) return CString("Invalid DateTime");
  std::string out;
  char buf[16];
  for (const char* p = format ? format : ""; *p; ++p) {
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
        std::snprintf(buf, sizeof buf, "%%%c", *p);
        break;
    }
    out += buf;
  }
  return CString(out);
}

bool COleDateTime::ParseDateTime(const char* text, DWORD) {
  int a = 0, b = 0, c = 0, h = 0, mi = 0, s = 0, n = 0;
  char sep = 0;
  const char* t = text ? text : "";
  while (*t == ' ') ++t;
  int got = 0;
  if (std::sscanf(t, "%d-%d-%d%n", &a, &b, &c, &n) == 3 && n > 0) {
    sep = '-';
  } else if (std::sscanf(t, "%d.%d.%d%n", &a, &b, &c, &n) == 3 && n > 0) {
    sep = '.';
  } else {
    m_status = invalid;
    return false;
  }
  const char* rest = t + n;
  while (*rest == ' ' || *rest == 'T') ++rest;
  if (*rest) {
    int m2 = 0;
    got = std::sscanf(rest, "%d:%d:%d%n", &h, &mi, &s, &m2);
    if (got < 3) {
      s = 0;
      got = std::sscanf(rest, "%d:%d%n", &h, &mi, &m2);
      if (got < 2) {
        m_status = invalid;
        return false;
      }
    }
    rest += m2;
    while (*rest == ' ') ++rest;
    if (*rest) {
      m_status = invalid;
      return false;
    }
  }
  int year, month, day;
  if (sep == '-' && a > 31) {
    year = a, month = b, day = c;
  } else {
    day = a, month = b, year = c;
  }
  return SetDateTime(year, month, day, h, mi, s) == 0;
}
