// The object-details window: every data set of a business object with its rows, field by field, read
// through the object's own data interfaces. It only shows; nothing in it changes the object.
#pragma once

#include <string>
#include <vector>

#include "morfalon/vkt_dialog.h"
#include "morfalon/vkt_interfaces.h"

// The lines the details window lists, built from an object's IVktDataSetup: per set a heading with
// its name and table, then per row its fields as "column = value". A set that cannot be read says so.
class CObjTestRsSource {
 public:
  explicit CObjTestRsSource(IVktDataSetup* setup);
  ~CObjTestRsSource();
  CObjTestRsSource(const CObjTestRsSource&) = delete;
  CObjTestRsSource& operator=(const CObjTestRsSource&) = delete;

  std::vector<std::string> GetLines() const;

 private:
  IVktDataSetup* setup_;
};

class CObjDetailsDlg : public CVktDialog {
  DECLARE_DYNAMIC(CObjDetailsDlg)
 public:
  enum { IDD = 26290 };
  static constexpr int IDC_LIST = 1000;

  CObjDetailsDlg(IVktInstance* instance, CObjTestRsSource* source, CWnd* parent);
  ~CObjDetailsDlg() override;

  BOOL OnInitDialog() override;

 private:
  CObjTestRsSource* source_;
};
