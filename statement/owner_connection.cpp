#include "statement/owner_connection.h"

#include "morfalon/rt_instance.h"

_ConnectionPtr OwnerConnection(IVktDataFactory* owner) {
  CComPtr<IUnknown> unknown;
  if (owner)
    owner->GetConnection(&unknown);
  else
    unknown = CRtInstance::GetConnection();
  _ConnectionPtr connection;
  if (unknown) connection.QueryFrom(unknown);
  return connection;
}
