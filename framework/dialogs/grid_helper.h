// Grid helpers of windows with list grids: the count of their grid containers, the value that every
// container keeps as its service context, and the storing and restoring of each container's active
// filter (name and SQL) in the window's saved configuration.
#pragma once

#include <string>

#include "morfalon/vkt_host.h"
#include "platform/ado/ado.h"
#include "platform/com/stream.h"

// A list-grid container of a window as the helpers and the lookup dialog use it (the framework's grid
// containers answer it).
class CVktListContainer {
 public:
  virtual ~CVktListContainer() = default;
  virtual HWND GetContainerWindow() = 0;
  virtual bool HasCurrentRow() = 0;
  virtual LONG GetCurrentRowId() = 0;  // -1 without a current row
  // The container's recordset, positioned on the current row.
  virtual _RecordsetPtr GetRecordset() = 0;
  virtual void Refresh() = 0;
  virtual std::string GetActiveFilterName() = 0;
  virtual std::string GetActiveFilterSql(int index) = 0;
  virtual void SetActiveFilterName(const std::string& name) = 0;
  virtual void SetActiveFilterSql(const std::string& sql) = 0;
  virtual void SetServiceContext(LONG value) = 0;
};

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
  virtual CVktListContainer* GetContainer(int index) = 0;  // 1..count, or null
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
  explicit CErpSingleGridHelper(CVktListContainer* container = nullptr) : m_pContainer(container) {}
  int GetContainerCount() override { return 1; }
  CVktListContainer* GetContainer(int index) override { return index == 1 ? m_pContainer : nullptr; }
  void BindContainer(CVktListContainer* container) {
    m_pContainer = container;
    if (m_pContainer && m_bGridContextSet) m_pContainer->SetServiceContext(m_nGridContext);
  }

 protected:
  CVktListContainer* m_pContainer;
};
