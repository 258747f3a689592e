/*
 * Both functions turn the connection a data factory hands out as IUnknown into an ADO smart
 * pointer, which holds its own reference.
 */
#include "framework/objects/owner_connection.h"

_ConnectionPtr VktOwnerConnection(IVktDataFactory* owner) {
  CComPtr<IUnknown> unknown;
  if (owner && FAILED(owner->GetConnection(&unknown))) return nullptr;
  return _ConnectionPtr(unknown.p);
}

_ConnectionPtr VktRequireConnection(HRESULT hr, IUnknown* unknown) {
  _ConnectionPtr connection(unknown);
  if (FAILED(hr)) _com_issue_error(hr);
  if (!connection) _com_issue_error(E_POINTER);
  return connection;
}
