// Ending a transaction on a failure, for the callers that begin and end their own.
#pragma once

#include "platform/ado/ado_interfaces.h"

// Ends a transaction that a failure stopped: rolls back its innermost level and keeps the thread's error
// information (that failure's, or none) as the one told, whatever the rollback says. A rollback refused as
// well leaves the transaction to the connection, which rolls back what it holds when it closes.
void AdoRollbackKeepingError(_Connection* connection);
