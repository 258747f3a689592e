// Resources of a pretend module for the headless MFC tests: dialog templates, menus and accelerator
// tables given as text, registered under a handle of their own for the life of the object.
#pragma once

#include <string>
#include <vector>

#include "platform/base/resource.h"

class TestResources {
 public:
  TestResources() = default;
  ~TestResources() { UnregisterModuleResources(Handle()); }
  TestResources(const TestResources&) = delete;
  TestResources& operator=(const TestResources&) = delete;

  TestResources& Add(const wchar_t* type, unsigned id, std::string text) {
    texts_.push_back(std::move(text));
    types_.push_back(type);
    ids_.push_back(id);
    entries_.clear();
    for (size_t i = 0; i < texts_.size(); ++i)
      entries_.push_back(ResourceEntry{types_[i], ids_[i], reinterpret_cast<const unsigned char*>(texts_[i].data()),
                                       texts_[i].size()});
    RegisterModuleResources(Handle(), entries_.data(), entries_.size());
    return *this;
  }
  TestResources& Dialog(unsigned id, std::string text) { return Add(L"DIALOG", id, std::move(text)); }
  HMODULE Handle() { return static_cast<HMODULE>(&anchor_); }

 private:
  char anchor_ = 0;
  std::vector<std::string> texts_;
  std::vector<const wchar_t*> types_;
  std::vector<unsigned> ids_;
  std::vector<ResourceEntry> entries_;
};
