// The ADO values: the enumerations and the error codes of the classic interfaces.
#pragma once

#include "platform/com/com.h"

// ---- enumerations (the ADO values) ---------------------------------------------------------------
enum CursorTypeEnum : LONG {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3
};
enum LockTypeEnum : LONG {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4
};
// Command types and execute options are combined with '|' in one argument: plain LONG constants.
typedef LONG CommandTypeEnum;
constexpr CommandTypeEnum adCmdUnspecified = -1;
constexpr CommandTypeEnum adCmdText = 1;
constexpr CommandTypeEnum adCmdTable = 2;
constexpr CommandTypeEnum adCmdStoredProc = 4;
constexpr CommandTypeEnum adCmdUnknown = 8;
constexpr CommandTypeEnum adCmdTableDirect = 512;
typedef LONG ExecuteOptionEnum;
constexpr ExecuteOptionEnum adOptionUnspecified = -1;
constexpr ExecuteOptionEnum adExecuteNoRecords = 0x80;
enum CursorLocationEnum : LONG { adUseNone = 1, adUseServer = 2, adUseClient = 3 };
enum ConnectModeEnum : LONG { adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3 };
enum ObjectStateEnum : LONG { adStateClosed = 0, adStateOpen = 1 };
enum DataTypeEnum : LONG {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205
};
enum FieldAttributeEnum : LONG {
  adFldUnspecified = -1,
  adFldMayDefer = 0x2,
  adFldUpdatable = 0x4,
  adFldUnknownUpdatable = 0x8,
  adFldFixed = 0x10,
  adFldIsNullable = 0x20,
  adFldMayBeNull = 0x40,
  adFldLong = 0x80,
  adFldRowID = 0x100,
  adFldKeyColumn = 0x8000
};
enum ParameterDirectionEnum : LONG {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4
};
enum SearchDirectionEnum : LONG { adSearchBackward = -1, adSearchForward = 1 };
enum PositionEnum : LONG { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum AffectEnum : LONG { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };
enum BookmarkEnum : LONG { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum EditModeEnum : LONG { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };

// ---- error codes ---------------------------------------------------------------------------------
constexpr HRESULT adErrInvalidArgument = HR(0x800A0BB9);      // argument of the wrong type or out of range
constexpr HRESULT adErrNoCurrentRecord = HR(0x800A0BCD);      // BOF or EOF, or the current row was deleted
constexpr HRESULT adErrIllegalOperation = HR(0x800A0C93);     // not allowed in this state
constexpr HRESULT adErrNoTransaction = HR(0x800A0CAE);        // commit or rollback without a transaction
constexpr HRESULT adErrFeatureNotAvailable = HR(0x800A0CB3);  // the recordset does not allow updating
constexpr HRESULT adErrItemNotFound = HR(0x800A0CC1);         // no such name or index in the collection
constexpr HRESULT adErrObjectInCollection = HR(0x800A0D27);   // a field or parameter of that name exists
constexpr HRESULT adErrDataConversion = HR(0x800A0D5D);       // a value of the wrong type for the field
constexpr HRESULT adErrObjectClosed = HR(0x800A0E78);         // not allowed while closed
constexpr HRESULT adErrObjectOpen = HR(0x800A0E79);           // not allowed while open
constexpr HRESULT adErrInvalidConnection = HR(0x800A0E7D);    // no open connection for the operation
constexpr HRESULT DB_E_CANTCONVERTVALUE = HR(0x80040E07);
constexpr HRESULT DB_SEC_E_PERMISSIONDENIED = HR(0x80040E09);  // a read-only database written to
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = HR(0x80040E10);      // more markers than parameters
constexpr HRESULT DB_E_ERRORSINCOMMAND = HR(0x80040E14);       // SQL error, including a unique-key violation
constexpr HRESULT DB_E_ERRORSOCCURRED = HR(0x80040E21);        // a value the field cannot take
constexpr HRESULT DB_E_DELETEDROW = HR(0x80040E23);
constexpr HRESULT DB_E_INTEGRITYVIOLATION = HR(0x80040E2F);    // NOT NULL, CHECK or foreign-key violation
constexpr HRESULT DB_E_ABORTLIMITREACHED = HR(0x80040E31);     // busy: the time-out ran out
constexpr HRESULT DB_E_CONCURRENCYVIOLATION = HR(0x80040E38);  // the row to update or delete is gone
constexpr HRESULT ADO_E_OPENFAILED = HR(0x80004005);           // E_FAIL: the database file cannot be opened
constexpr HRESULT ADO_E_PARAMNOTFOUND = HR(0x80020004);        // DISP_E_PARAMNOTFOUND: an omitted argument
