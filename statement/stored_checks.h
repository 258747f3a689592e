// What the saves of a statement, of its parts and of its sending check inside their own transaction, on
// the connection they write on: a check made before the transaction began lets another user's commit
// come between it and the write.
#pragma once

#include <string>

#include "platform/ado/ado.h"

// Whether statement headerId is stored.
[[nodiscard]] bool StatementStored(_Connection* connection, LONG headerId);
// Whether the statement holds another part of the kind than elementId.
[[nodiscard]] bool OtherPartOfKindStored(_Connection* connection, LONG headerId, LONG kind, LONG elementId);
// Whether another statement than headerId is stored under the name.
[[nodiscard]] bool StatementNameTaken(_Connection* connection, const std::wstring& name, LONG headerId);
// The statement's approval as stored: "" when it is not approved (or gone), else its approval date.
[[nodiscard]] std::wstring StoredApproval(_Connection* connection, LONG headerId);
// The number of sending rows stored for the statement.
[[nodiscard]] LONG StoredSendingCount(_Connection* connection, LONG headerId);
// Whether the statement's sending row records the package of that digest as on its way.
[[nodiscard]] bool StoredRecordedSending(_Connection* connection, LONG headerId, const std::wstring& digest);
// The reference number stored in the statement's sending row ("" when there is none).
[[nodiscard]] std::wstring StoredReferenceNumber(_Connection* connection, LONG headerId);
