// What the object property dialog uses of the object-window extensions: the tab container that
// outside extensions fill, the controller configuration and the pages of definable objects.
#pragma once

#include <memory>
#include <vector>

#include "framework/extensions/controller_list.h"
#include "framework/extensions/tab_container.h"
#include "platform/com/com.h"

class CComVktObject;
class CVktObjectPropertyPage;
class CVktObjectPropertyDlg;
class CFactoryObjectDefinition;
struct IVktItem;

// The property dialog's pages of definable objects (ERP mode only), in the order they were appended.
class CFactoryObjectPageList {
 public:
  // Appends the pages of a definable object; nothing for a dialog without a window or another object.
  void CreatePages(CVktObjectPropertyDlg* dialog, CComVktObject* object);
  // Appends a page to the dialog and to the list.
  void AppendPage(CVktObjectPropertyDlg* dialog, std::shared_ptr<CVktObjectPropertyPage> page);
  // Removes the dialog's last n pages (the last first), selecting the page that was current before;
  // nothing when n is not positive or larger than the list.
  void RemoveLastPages(CVktObjectPropertyDlg* dialog, int n);
  int GetCount() const { return int(pages_.size()); }
  CVktObjectPropertyPage* GetPage(int index) const { return pages_.at(size_t(index)).get(); }

 private:
  // The pages of one definition, the tab selected before them selected again.
  void CreateDefinitionPages(CVktObjectPropertyDlg* dialog, CComVktObject* object, CFactoryObjectDefinition& definition,
                             IVktItem* item);

  std::vector<std::shared_ptr<CVktObjectPropertyPage>> pages_;
};
