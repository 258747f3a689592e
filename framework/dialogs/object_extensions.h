// What the object property dialog uses of the object-window extensions: the tabs object that
// outside controllers fill, the controller configuration and the pages of definable objects. This
// system registers no controllers and has no definable objects, so these keep only the operations
// the dialog calls; the extensions fill them.
#pragma once

#include <memory>
#include <vector>

#include "framework/extensions/controller_list.h"
#include "platform/com/com.h"

class CComVktObject;
class CVktObjectPropertyPage;
class CVktObjectPropertyDlg;

// The tabs object of one object dialog; its constructor registers it in the object.
class CVktObjectPropertyOkno {
 public:
  CVktObjectPropertyOkno(CComVktObject* object, CVktObjectPropertyDlg* dialog);
  ~CVktObjectPropertyOkno();
  CVktObjectPropertyOkno(const CVktObjectPropertyOkno&) = delete;
  CVktObjectPropertyOkno& operator=(const CVktObjectPropertyOkno&) = delete;
  // The tabs object registered in the object, or null.
  static CVktObjectPropertyOkno* Find(CComVktObject* object);
  // Extension pages the controllers added (shown by the dialog, saved here).
  void AddPage(CVktObjectPropertyPage* page) { pages_.push_back(page); }
  // Every extension page whose window exists saves its settings.
  void SaveSettings();
  CVktObjectPropertyDlg* GetDialog() const { return dialog_; }

 private:
  CComVktObject* object_;
  CVktObjectPropertyDlg* dialog_;
  std::vector<CVktObjectPropertyPage*> pages_;
};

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

 private:
  std::vector<std::shared_ptr<CVktObjectPropertyPage>> pages_;
};
