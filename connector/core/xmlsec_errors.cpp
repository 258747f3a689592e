// xmlsec's error reports, kept per thread for the operation that is running, so that a failure can
// name the call that failed and xmlsec's own reason beside the message for a person.
// crypto.h (through xmlsec.h) declares the types that errors.h uses without including them.
#include <libxml/xmlerror.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>

#include <string>
#include <vector>

#include "connector/core/xml_signature.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/msxml/xml_reasons.h"

namespace esf::connector {
namespace {

// A failing call reports once per level it passes through; the first few hold the cause.
constexpr size_t kMaxRecords = 8;

thread_local std::vector<std::string> t_records;
thread_local std::string t_failure;
thread_local std::string t_xmlReason;  // libxml2's first error, in a person's words

std::string ReasonText(int reason) {
  for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i); ++i)
    if (xmlSecErrorsGetCode(i) == reason) return xmlSecErrorsGetMsg(i);
  return "error " + std::to_string(reason);
}

void Collect(const char* /*file*/, int /*line*/, const char* func, const char* errorObject, const char* errorSubject,
             int reason, const char* msg) {
  if (t_records.size() >= kMaxRecords) return;
  std::string text = func ? func : "?";
  std::string about;
  for (const char* part : {errorObject, errorSubject})
    if (part && *part) about += (about.empty() ? "" : ", ") + std::string(part);
  if (!about.empty()) text += " (" + about + ")";
  text += ": " + ReasonText(reason);
  if (msg && *msg) text += "; " + std::string(msg);
  t_records.push_back(std::move(text));
}

// libxml2's own errors under xmlsec's calls (a canonical form refused, as for a relative namespace) would go
// to stderr as lines of their own: they are the records' first reason instead, in one line.
void CollectLibxml(void* /*context*/, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR || t_records.size() >= kMaxRecords) return;
  if (t_xmlReason.empty()) t_xmlReason = esf_msxml::PolishXmlReason(*error);
  std::string text = error->message ? error->message : "error " + std::to_string(error->code);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Some of its messages end with a detail it did not have.
  for (const std::string none : {" : (null)", ": (null)"})
    if (text.size() > none.size() && text.compare(text.size() - none.size(), none.size(), none) == 0)
      text.erase(text.size() - none.size());
  for (char& c : text)
    if (c == '\n') c = ' ';
  t_records.push_back("libxml2: " + text);
}

// Each operation runs on a thread of its own caller: the handler is set for the thread that runs it (a
// scope of the XML layer that sets its own puts this one back as it ends).
void CollectOnThisThread() { xmlSetStructuredErrorFunc(nullptr, &CollectLibxml); }

}  // namespace

void CollectXmlSecErrors() {
  xmlSecErrorsSetCallback(&Collect);
  CollectOnThisThread();
}

void ClearXmlSecFailure() {
  t_records.clear();
  t_xmlReason.clear();
  t_failure.clear();
  CollectOnThisThread();
}

void BeginXmlSecCall() {
  t_records.clear();
  t_xmlReason.clear();
  CollectOnThisThread();
}

std::string XmlSecReason(const char* call) {
  return std::string(call) + ": " + (t_records.empty() ? std::string("xmlsec gave no reason") : t_records.front());
}

std::string FirstXmlReason() { return t_xmlReason; }

void NoteXmlSecFailure(const char* call) { t_failure = XmlSecReason(call); }
void NoteXmlSecFailure(const std::string& reason) { t_failure = reason; }

std::string TakeXmlSecFailure() {
  std::string failure;
  failure.swap(t_failure);
  t_records.clear();
  t_xmlReason.clear();
  return failure;
}

}  // namespace esf::connector
