// Grid helpers of windows with list grids: the count of their grid containers, the value that every
// container keeps as its service context, and the storing and restoring of each container's active
// filter (name and SQL) in the window's saved configuration.
#pragma once

#include <string>

#include "morfalon/grid_cnt.h"
#include "morfalon/vkt_host.h"
#include "platform/com/stream.h"

class CErpGridHelperBase {
 public:
  virtual ~CErpGridHelperBase() = default;
};

class CErpGridHelper : public CErpGridHelperBase {
 public:
  // Virtual operations, in slot order (the destructor first).
  ~CErpGridHelper() override = default;
  virtual HRESULT GetGridCount(LONG* count);
  // The automation object of container index (1-based); E_INVALIDARG outside 1..count. The automation
  // grid objects come with the automation product, which this system does not have: E_NOTIMPL.
  virtual HRESULT GetGridObject(LONG index, IDispatch** object);
  virtual int GetContainerCount() = 0;
  virtual CBaseCnt* GetContainer(int index) = 0;  // 1..count, or null
  // Each existing container's name and SQL, read while the stream has data left.
  virtual HRESULT SetActiveFilters(IStream* stream);
  // Each existing container's name and SQL (the 4-byte count of UTF-16 units, then the units).
  virtual HRESULT GetActiveFilters(IStream* stream);

  // Stores value in containers 1..count, stopping at the first missing one; a container bound later
  // gets it too.
  void SetForAllGrids(LONG value);

 protected:
  // The host instance the helper asks whether the automation product is there (null: none).
  virtual IVktInstance* GetHelperInstance() = 0;
  bool HasAutomation();

  bool m_bGridContextSet = false;
  LONG m_nGridContext = 0;
};

class CErpSingleGridHelper : public CErpGridHelper {
 public:
  explicit CErpSingleGridHelper(CBaseCnt* container = nullptr) : m_pContainer(container) {}
  int GetContainerCount() override { return 1; }
  CBaseCnt* GetContainer(int index) override { return index == 1 ? m_pContainer : nullptr; }
  void BindContainer(CBaseCnt* container) {
    m_pContainer = container;
    if (m_pContainer && m_bGridContextSet) m_pContainer->SetContextValue(m_nGridContext);
  }

 protected:
  CBaseCnt* m_pContainer;
};
