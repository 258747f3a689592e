/*
 * Fetches one value through an ADO text command and formats wide printf-style text for it. Init
 * comes first, as it makes the command and appends the output parameter ahead of the inputs;
 * AddInputParameter then follows the order of the markers, and Execute runs the text and reads the
 * output. Init drops an earlier command and restarts the numbering, so one object can be set up
 * again.
 */
#include "framework/objects/sql_scalar.h"

#include <cwchar>
#include <vector>

#include "platform/com/runtime.h"

std::wstring VktFormatWV(const wchar_t* format, va_list args) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list copy;
    // Each try needs its own copy, since vswprintf uses up the va_list it is given.
    va_copy(copy, args);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    // vswprintf answers -1 both for a short buffer and for a bad format; stop growing at a sane size.
    if (n >= 0 && size_t(n) < buffer.size()) return std::wstring(buffer.data(), size_t(n));
    // The buffer grows fourfold from 256 to 1024, 4096 and so on; when 16777216 characters do not
    // do either, E_INVALIDARG is raised.
    if (buffer.size() >= (size_t(1) << 24)) _com_issue_error(E_INVALIDARG);
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring VktFormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = VktFormatWV(format, args);
  va_end(args);
  return text;
}

CSqlScalarCommand::~CSqlScalarCommand() {
  output_ = nullptr;
  command_ = nullptr;
}

void CSqlScalarCommand::Init(IUnknown* connection, DataTypeEnum type, LONG size) {
  output_ = nullptr;
  command_ = nullptr;
  inputs_ = 0;
  IUnknown* unknown = nullptr;
  if (SUCCEEDED(
          CoCreateInstance(CLSID_AdoCommand, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
    if (SUCCEEDED(OleRun(unknown))) command_.QueryFrom(unknown);
    // command_ holds its own reference by now, so the one from CoCreateInstance is dropped whether
    // or not the query succeeded.
    unknown->Release();
  }
  _ConnectionPtr active;
  if (connection) {
    const HRESULT hr = active.QueryFrom(connection);
    if (FAILED(hr)) _com_issue_error(hr);
  }
  command_->PutRefActiveConnection(active);
  command_->PutCommandType(adCmdText);
  output_ = command_->CreateParameter(L"Output", type, adParamOutput, size);
  command_->GetParameters()->Append(output_);
}

void CSqlScalarCommand::AddInputParameter(DataTypeEnum type, LONG size, const _variant_t& value) {
  const std::wstring name = VktFormatW(L"IN%ld", long(inputs_));
  ++inputs_;
  _ParameterPtr parameter = command_->CreateParameter(name.c_str(), type, adParamInput, size, value);
  command_->GetParameters()->Append(parameter);
}

_variant_t CSqlScalarCommand::Execute(const std::wstring& sql) {
  command_->PutCommandText(sql.c_str());
  command_->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
  return output_->GetValue();
}

_variant_t CSqlScalarCommand::ExecuteFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring sql;
  // Not a scope guard: va_end must run in the function that ran va_start, not in a guard's lambda.
  try {
    sql = VktFormatWV(format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return Execute(sql);
}
