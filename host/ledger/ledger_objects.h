// The definable object definitions of a ledger file: its object, tab and field records checked and stored.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/base/text_util.h"

namespace esf::host::ledger {

// Names and codes as a person reads them: blanks around or in runs and letter case make no other one.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return NameKey(a) < NameKey(b); }
};
using NameSet = std::set<std::wstring, NameOrder>;
using NameMap = std::map<std::wstring, LONG, NameOrder>;

// The records (host/ledger/ledger_csv.h lists them) stored on the connection, inside the loader's
// transaction. Errors go to error with the line they belong to.
class ObjectDefinitionRecords {
 public:
  using ErrorSink = std::function<void(int line, const std::string& text)>;
  ObjectDefinitionRecords(_Connection* connection, ErrorSink error) : cn_(connection), error_(std::move(error)) {}

  // Reads the codes, subtypes and numbering formats the database holds already.
  void ReadExisting();
  void Numbering(int line, const std::vector<std::wstring>& f);
  void Object(int line, const std::vector<std::wstring>& f);
  void Tab(int line, const std::vector<std::wstring>& f);
  void Field(int line, const std::vector<std::wstring>& f);
  // The checks that need the whole file: every subtype grid's subtype has a definition.
  void Finish();

  int definitions = 0, tabs = 0, fields = 0;

 private:
  void Error(int line, const std::string& text) { error_(line, text); }

  _Connection* cn_;
  ErrorSink error_;
  NameSet codes_;
  std::set<LONG> subtypes_;
  NameMap numberings_;  // numbering formats by name
  // The last object record: its id (0 when there is none or it was refused), its subtype and line.
  LONG definition_ = 0, definitionSubtype_ = 0;
  int definitionLine_ = 0;
  LONG tab_ = 0, tabCount_ = 0, fieldCount_ = 0;
  NameSet fieldNames_;
  std::map<std::wstring, std::wstring> columnFields_;  // the last definition's value columns: the field in each
  // Subtype grids: the subtype each needs, by the line that named it.
  std::map<int, LONG> neededSubtypes_;
};

}  // namespace esf::host::ledger
