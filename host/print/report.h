// What the host's print object renders: the report type with the data sources and parameters that the
// printout handed over, read into texts. One layout per report type turns it into PDF pages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace esf::host::print {

// The rows of a data source read into texts: the fields' names once, then every row's texts one after
// another in one string, with each cell's end (a part's table has rows by the hundred thousand: held as a
// map of texts each, they took many times their texts).
class ReportTable {
 public:
  // One row, valid while its table is.
  class Row {
   public:
    Row() = default;  // a row of no fields
    // The text of the last field of that name that is not Null; empty when there is none.
    std::string Value(std::string_view field) const {
      if (!table_) return {};
      for (size_t i = table_->fields_.size(); i-- > 0;)
        if (table_->fields_[i] == field && !IsNull(i)) return std::string(Text(i));
      return {};
    }
    // Calls f(field, text) for each field that is not Null, in the fields' order.
    template <class F>
    void ForEach(F&& f) const {
      for (size_t i = 0; table_ && i < table_->fields_.size(); ++i)
        if (!IsNull(i)) f(table_->fields_[i], Text(i));
    }

   private:
    friend class ReportTable;
    Row(const ReportTable* table, size_t index) : table_(table), index_(index) {}
    uint32_t End(size_t i) const { return table_->ends_[index_ * table_->fields_.size() + i]; }
    bool IsNull(size_t i) const { return (End(i) & kNull) != 0; }
    std::string_view Text(size_t i) const {
      const uint32_t begin = i == 0 ? 0 : End(i - 1) & ~kNull;
      return std::string_view(table_->texts_).substr(table_->starts_[index_] + begin, (End(i) & ~kNull) - begin);
    }
    const ReportTable* table_ = nullptr;
    size_t index_ = 0;
  };

  ReportTable() = default;
  explicit ReportTable(std::vector<std::string> fields) : fields_(std::move(fields)) {}

  // Starts a row, whose values follow: one for each field, in the fields' order.
  void AddRow() { starts_.push_back(texts_.size()); }
  // The next value of the row being added: the text, or Null for nullptr. False, with nothing added, when
  // the row's texts would take 2 GiB or more.
  [[nodiscard]] bool AddValue(const std::string* text) {
    const size_t row = texts_.size() - starts_.back();
    if (text && text->size() >= kNull - row) return false;
    if (text) texts_ += *text;
    ends_.push_back(uint32_t(texts_.size() - starts_.back()) | (text ? 0 : kNull));
    return true;
  }
  // Gives back what the texts took beyond their size while they were read.
  void ShrinkToFit() {
    texts_.shrink_to_fit();
    starts_.shrink_to_fit();
    ends_.shrink_to_fit();
  }

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  Row operator[](size_t i) const { return Row(this, i); }
  Row front() const { return Row(this, 0); }

 private:
  static constexpr uint32_t kNull = uint32_t(1) << 31;  // marks the end of a Null cell
  std::vector<std::string> fields_;
  std::string texts_;
  std::vector<size_t> starts_;  // each row's first byte in texts_
  std::vector<uint32_t> ends_;  // each cell's end after its row's first byte, by row and field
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
