// The host's service interfaces around a module's list service: the command collector, the view's
// command information and the query that fills one from the other; and the framework's hash set.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com.h"

// ---- CSet ----------------------------------------------------------------------------------------
// A hash set with MFC's map walk: buckets in order, the latest element of a bucket first.
template <class T>
struct CSetTraits;

template <class T, class Traits = CSetTraits<T>>
class CSet {
 public:
  explicit CSet(UINT hashSize = 17, int blockSize = 10) : buckets_(hashSize ? hashSize : 17), blockSize_(blockSize) {}

  // False (and the set unchanged) when an equal element is there already.
  bool Add(const T& value) {
    auto& bucket = buckets_[Traits::Hash(value) % buckets_.size()];
    for (const T& v : bucket)
      if (Traits::Equal(v, value)) return false;
    bucket.insert(bucket.begin(), value);
    ++count_;
    return true;
  }
  const T* Find(const T& value) const {
    for (const T& v : buckets_[Traits::Hash(value) % buckets_.size()])
      if (Traits::Equal(v, value)) return &v;
    return nullptr;
  }
  bool Contains(const T& value) const { return Find(value) != nullptr; }
  void RemoveAll() {
    for (auto& b : buckets_) b.clear();
    count_ = 0;
  }
  size_t GetCount() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return UINT(buckets_.size()); }
  int GetBlockSize() const { return blockSize_; }
  // Calls f for every element in the set's walk order.
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& b : buckets_)
      for (const T& v : b) f(v);
  }

 private:
  std::vector<std::vector<T>> buckets_;
  size_t count_ = 0;
  int blockSize_;
};

// A command a view knows: its id and its 8-bit text.
struct CCmdInfo {
  LONG m_nId = 0;
  std::string m_strText;
};
template <>
struct CSetTraits<CCmdInfo> {
  static ULONG Hash(const CCmdInfo& c) { return ULONG(c.m_nId); }
  static bool Equal(const CCmdInfo& a, const CCmdInfo& b) { return a.m_nId == b.m_nId; }
};

// ---- interfaces ----------------------------------------------------------------------------------
// The host's collector of a service's commands.
struct IErpCommandSink : IUnknown {
  virtual HRESULT SetTitle(BSTR title) = 0;
  virtual HRESULT AddCommand(LONG id, BSTR name) = 0;
};
ESF_IID(IErpCommandSink, "169E34D9-36DC-4C3F-B78F-3389C46844C4");

// What a service view tells about itself.
struct IErpViewInfo : IUnknown {
  // Empties the set, then fills it with the commands the view's menus and message maps know.
  virtual HRESULT GetCommands(CSet<CCmdInfo>* commands) = 0;
};
ESF_IID(IErpViewInfo, "AD10AF21-D1E6-4DBC-9B8A-272607CD0AC6");

// The commands of a service's view that the host's user-interface definitions do not name.
struct IErpQueryNotImplemented : IUnknown {
  virtual HRESULT QueryCommands(IErpViewInfo* view, IErpCommandSink* sink) = 0;
};
ESF_IID(IErpQueryNotImplemented, "5FCD2391-EF7A-4728-9C36-AD3A2755B3D2");

// The service's face to the host's user-interface definitions. Slots before and after GetTitle
// (module id, operations, filters, texts, items) are added in slot order by the service's part.
struct IErpService : IUnknown {
  // The title of the service's module; E_INVALIDARG for a null pointer; null when it has none.
  virtual HRESULT GetTitle(BSTR* title) = 0;
};
ESF_IID(IErpService, "0A624980-1F08-41DD-B2BB-6B70282A75FA");
