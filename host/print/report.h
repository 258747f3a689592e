// What the host's print object renders: the report type with the data sources and parameters that the
// printout handed over, read into texts. One layout per report type turns it into PDF pages.
#pragma once

#include <functional>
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

enum class Rendered {
  kDone,
  kFailed,      // with the reason
  kMiscounted,  // the pages counted by estimate were not those drawn: to be drawn again, counted exactly
};

// The report as PDF bytes given to sink as they are made, its pages repeated for each copy (a sink that
// answers false stops the document). The pages are counted first, exactly or (faster) by estimate.
[[nodiscard]] Rendered RenderReport(const Report& report, int copies, bool exactCount,
                                    const std::function<bool(const char*, size_t)>& sink, std::string* error);

}  // namespace esf::host::print
