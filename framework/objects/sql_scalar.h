// CSqlScalarCommand: one value from the database through a text command whose select list assigns
// an expression to its first '?' marker ("SELECT ?=sfw_Status FROM ... WHERE ..."). That marker is
// the output parameter "Output"; further markers are input parameters IN0, IN1, ... in the order
// they were added. Failures are raised as _com_error with the ADO interface's error information.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/ado/ado.h"

class CSqlScalarCommand {
 public:
  CSqlScalarCommand() = default;
  ~CSqlScalarCommand();
  CSqlScalarCommand(const CSqlScalarCommand&) = delete;
  CSqlScalarCommand& operator=(const CSqlScalarCommand&) = delete;

  // Makes the command on the connection (an ADO connection, any of its interfaces) with the output
  // parameter of the given type and size (-1: unspecified). A command that cannot be created stays
  // empty and the first use raises E_POINTER.
  void Init(IUnknown* connection, DataTypeEnum type, LONG size);
  // Appends the next input parameter (bound to the next marker after the output).
  void AddInputParameter(DataTypeEnum type, LONG size, const _variant_t& value);
  // Runs the text (no recordset kept) and gives the output's value: VT_NULL when no row was found.
  _variant_t Execute(const std::wstring& sql);
  // Formats a wide printf-style text first ("%ld", "%ls" for wide text).
  _variant_t ExecuteFormat(const wchar_t* format, ...);

  LONG GetInputCount() const { return inputs_; }
  _Command* GetCommand() const { return command_; }

 private:
  _CommandPtr command_;
  _ParameterPtr output_;
  LONG inputs_ = 0;
};

// A wide printf-style format with its arguments.
std::wstring VktFormatW(const wchar_t* format, ...);
std::wstring VktFormatWV(const wchar_t* format, va_list args);
