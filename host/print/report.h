// What the host's print object renders: the report type with the data sources and parameters that the
// printout handed over, read into texts. One layout per report type turns it into PDF pages.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace esf::host::print {

// The rows of a data source: field name to text, a Null value left out.
struct ReportTable {
  std::vector<std::map<std::string, std::string>> rows;
};

struct Report {
  long type = 0;                                  // 436 to 439, 450
  std::map<std::string, ReportTable> sources;     // by data-source name
  std::map<std::string, std::string> parameters;  // by name, as text
  std::string printDate;                          // empty: none set
  std::string objectName;                         // the printed statement's name; empty: none
  int approved = -1;                              // whether the printed statement is approved; -1: not known
};

// True for the report types with a layout.
bool HasLayout(long type);

// The report as PDF bytes, its pages repeated for each copy; false with the reason.
[[nodiscard]] bool RenderReport(const Report& report, int copies, std::string* pdf, std::string* error);

}  // namespace esf::host::print
