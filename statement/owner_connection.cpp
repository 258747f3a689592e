/*
 * Chooses the connection for queries: the owner's if given, else the host instance's.
 */
#include "statement/owner_connection.h"

#include "framework/objects/owner_connection.h"
#include "morfalon/rt_instance.h"

_ConnectionPtr OwnerConnection(IVktDataFactory* owner) {
  if (owner) return VktOwnerConnection(owner);
  return _ConnectionPtr(CRtInstance::GetConnection().p);
}
