// Grid helpers of windows with list grids: the count of their grid containers, the value that every
// container keeps as its service context, and the storing and restoring of each container's active
// filter (name and SQL) in the window's saved configuration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/services/service_ui.h"
#include "morfalon/grid_cnt.h"
#include "morfalon/vkt_host.h"
#include "platform/com/stream.h"

class _Px2ZQAComponentStatic;

class CErpGridHelperBase {
 public:
  virtual ~CErpGridHelperBase() = default;
};

// The grid object of one container as scripts and SQL extensions read it: rows are numbered from 1
// (the first data row); a row outside the grid or a column the rows lack is a failure.
class CErpGridComponent : public IServiceGridValues {
 public:
  explicit CErpGridComponent(CBaseCnt* container) : m_pContainer(container) {}
  virtual ~CErpGridComponent() = default;
  LONG CurrentRow() override;
  std::vector<LONG> SelectedRows() override;
  [[nodiscard]] HRESULT GetValue(LONG row, const std::wstring& column, VARIANT* value) override;

 private:
  CBaseCnt* m_pContainer;
};

class CErpGridHelper : public CErpGridHelperBase {
 public:
  // Virtual operations, in slot order (the destructor first).
  // The automation components are detached (they answer as without a grid) and let go.
  ~CErpGridHelper() override;
  [[nodiscard]] virtual HRESULT GetGridCount(LONG* count);
  // The automation grid (ZQA::Grid) of container index (1-based), made for every existing container at
  // the first demand; E_INVALIDARG outside 1..count or for a container that had none.
  [[nodiscard]] virtual HRESULT GetGridObject(LONG index, IDispatch** object);
  virtual int GetContainerCount() = 0;
  virtual CBaseCnt* GetContainer(int index) = 0;  // 1..count, or null
  // Each existing container's name and SQL, read while the stream has data left.
  [[nodiscard]] virtual HRESULT SetActiveFilters(IStream* stream);
  // Each existing container's name and SQL (the 4-byte count of UTF-16 units, then the units).
  [[nodiscard]] virtual HRESULT GetActiveFilters(IStream* stream);

  // Stores value in containers 1..count, stopping at the first missing one; a container bound later
  // gets it too.
  void SetForAllGrids(LONG value);
  // One automation component per existing container, in order (components of the helper).
  void CreateGridComponents();
  // The grid object of container index (1-based), made for every container at the first demand and
  // kept by the helper; E_INVALIDARG outside 1..count or for a missing container.
  [[nodiscard]] HRESULT GetGridComponent(LONG index, IServiceGridValues** component);

 protected:
  // The host instance the helper asks whether the automation product is there (null: none).
  virtual IVktInstance* GetHelperInstance() = 0;
  bool HasAutomation();

  bool m_bGridContextSet = false;
  LONG m_nGridContext = 0;
  std::vector<std::unique_ptr<CErpGridComponent>> m_components;  // by index - 1
  // Automation components with the container number they serve.
  std::vector<std::pair<int, _Px2ZQAComponentStatic*>> m_gridObjects;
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
