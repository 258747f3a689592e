/*
 * Asks the person at the screen for a certificate or a key's password, each in a modal dialog that
 * lives only as long as the call. The dialogs work on the caller's own list and string, so both
 * must outlive DoModal. A choice comes back as an index into that list, a password through the
 * string, and leaving without OK gives -1 or false.
 */
#include "connector/prompts.h"

#include <openssl/crypto.h>

#include "connector/module.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/ui_driver.h"

namespace esf::connector {
namespace {

// Dialogs of the connector's own templates.
class CConnectorDialog : public CDialog {
 public:
  // Set before DoModal looks for the template, which lies in the connector's image and not in the
  // host program's.
  explicit CConnectorDialog(UINT templateId) : CDialog(templateId) { m_hResource = ConnectorInstance(); }
};

class CCertificateChoiceDlg : public CConnectorDialog {
 public:
  explicit CCertificateChoiceDlg(const std::vector<KeyPairEntry>& entries)
      : CConnectorDialog(IDD_CERTIFICATE_CHOICE), entries_(entries) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (const KeyPairEntry& e : entries_) {
      // The order of the tests matters: a damaged file is named first, then an empty thumbprint
      // means a password hides the certificate. Otherwise subject A, issuer B, and file k.p12
      // without validTo give "A, wystawca: B, okresu ważności nie można odczytać (k.p12)".
      std::string line = !e.unreadable.empty()  ? e.file + " (plik uszkodzony: " + e.unreadable + ")"
                         : e.thumbprint.empty() ? e.file + " (certyfikat chroniony hasłem)"
                                                : e.subject + ", wystawca: " + e.issuer +
                                                      (e.validTo.empty() ? ", okresu ważności nie można odczytać"
                                                                         : ", ważny do " + e.validTo) +
                                                      " (" + e.file + ")";
      SendDlgItemMessage(IDC_CERTIFICATES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (entries_.size() == 1) SendDlgItemMessage(IDC_CERTIFICATES, LB_SETCURSEL, 0);
    return TRUE;
  }

  void OnOK() override {
    // The row number serves as the index into entries_, so the list box must keep insertion order.
    // With no row selected it is negative, and the dialog stays open.
    chosen_ = int(SendDlgItemMessage(IDC_CERTIFICATES, LB_GETCURSEL));
    if (chosen_ < 0) {
      UiMessageBox("Wybierz certyfikat z listy.", "Wybór certyfikatu", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    CDialog::OnOK();
  }

  int chosen_ = -1;

 private:
  const std::vector<KeyPairEntry>& entries_;
};

class CKeyPasswordDlg : public CConnectorDialog {
 public:
  CKeyPasswordDlg(const std::string& file, bool retry, std::string* password)
      : CConnectorDialog(IDD_KEY_PASSWORD), file_(file), retry_(retry), password_(password) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    const std::string prompt =
        (retry_ ? "Nieprawidłowe hasło. " : "") + std::string("Podaj hasło klucza z pliku ") + file_ + ":";
    SetDlgItemText(IDC_PASSWORD_PROMPT, prompt.c_str());
    return TRUE;
  }

  void OnOK() override {
    CString text;
    GetDlgItemText(IDC_PASSWORD, text);
    password_->assign(text.GetString());
    // The control's copy goes at once; the caller wipes its own after use.
    SetDlgItemText(IDC_PASSWORD, "");
    // Wipes the local copy, which must come after assign has taken the text.
    OPENSSL_cleanse(text.GetBuffer(0), size_t(text.GetLength()));
    CDialog::OnOK();
  }

 private:
  std::string file_;
  bool retry_;
  std::string* password_;
};

}  // namespace

int ChooseKeyPair(const std::vector<KeyPairEntry>& entries) {
  CCertificateChoiceDlg dlg(entries);
  return dlg.DoModal() == IDOK ? dlg.chosen_ : -1;
}

// On cancel the password string stays as the caller passed it.
bool AskKeyPassword(const std::string& file, bool retry, std::string* password) {
  CKeyPasswordDlg dlg(file, retry, password);
  return dlg.DoModal() == IDOK;
}

}  // namespace esf::connector
