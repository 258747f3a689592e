/*
 * Writes and reads the small XML documents exchanged with the gateway, and tests the form of the
 * digests and numbers that identify a filing. The writers join text by hand and escape the strings
 * they put in. The readers parse through ParseSmallXml, look elements up with FindLocal and copy
 * their text with Content, so what they hand out does not point into the tree, which they hold
 * only until they return.
 */
#include "connector/core/gateway_protocol.h"

#include <libxml/tree.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "connector/core/xml_signature_parts.h"
#include "platform/base/text_util.h"

namespace esf::connector {
namespace {

// The first element with the local name at or below node, in document order.
xmlNodePtr FindLocal(xmlNodePtr node, const char* name) {
  // Goes through the siblings after node as well, so passing an element's first child searches
  // everything below that element. A null node, as an empty element has for children, gives null.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(node->name, BAD_CAST name)) return node;
    if (xmlNodePtr found = FindLocal(node->children, name)) return found;
  }
  return nullptr;
}

// A missing element and an empty one both give "". xmlNodeGetContent returns a copy that the
// caller must free.
std::string Content(xmlNodePtr node) {
  xmlChar* text = node ? xmlNodeGetContent(node) : nullptr;
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

}  // namespace

std::shared_ptr<esf_msxml::Tree> ParseSmallXml(const std::string& xml, long maxKB) {
  esf_msxml::SafeParseOptions options;
  options.maxKB = maxKB;
  return esf_msxml::ParseBytesSafely(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), options, nullptr);
}

std::string AnswerXml(const GatewayAnswer& answer) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OdpowiedzBramki><Kod>" + std::to_string(answer.code) +
                    "</Kod><Opis>" + XmlEscaped(answer.description, XmlEscape::kContent) + "</Opis>";
  // An empty optional field gets no element at all, and ReadAnswer turns the missing element back
  // into an empty string.
  if (!answer.reference.empty())
    xml += "<NumerReferencyjny>" + XmlEscaped(answer.reference, XmlEscape::kContent) + "</NumerReferencyjny>";
  if (!answer.package.empty())
    xml += "<SkrotPaczki>" + XmlEscaped(answer.package, XmlEscape::kContent) + "</SkrotPaczki>";
  if (!answer.filed.empty())
    xml += "<DataWplyniecia>" + XmlEscaped(answer.filed, XmlEscape::kContent) + "</DataWplyniecia>";
  return xml + "</OdpowiedzBramki>\n";
}

DATE FiledLocalTime(const std::string& filed) { return filed.empty() ? 0 : LocalDate(filed); }

[[nodiscard]] bool ReadAnswer(const std::string& xml, GatewayAnswer* answer) {
  auto tree = ParseSmallXml(xml, kMaxAnswerKB);
  xmlNodePtr root = tree ? xmlDocGetRootElement(tree->doc) : nullptr;
  // Here the root itself must be the answer, while ReadReceipt accepts its element at any depth.
  // Returning before the first assignment leaves *answer as it was.
  if (!root || !xmlStrEqual(root->name, BAD_CAST "OdpowiedzBramki")) return false;
  // A missing Kod or one that does not start with a number gives 0; "404" gives 404.
  answer->code = std::atoi(Content(FindLocal(root->children, "Kod")).c_str());
  answer->description = Content(FindLocal(root->children, "Opis"));
  answer->reference = Content(FindLocal(root->children, "NumerReferencyjny"));
  answer->package = Content(FindLocal(root->children, "SkrotPaczki"));
  answer->filed = Content(FindLocal(root->children, "DataWplyniecia"));
  return true;
}

std::string ReceiptXml(const std::string& reference, const std::string& formCode, const std::string& received,
                       const std::string& digest) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Potwierdzenie>\n  <NumerReferencyjny>" +
         XmlEscaped(reference, XmlEscape::kContent) + "</NumerReferencyjny>\n  <KodFormularza>" +
         XmlEscaped(formCode, XmlEscape::kContent) + "</KodFormularza>\n  <DataWplyniecia>" +
         XmlEscaped(received, XmlEscape::kContent) + "</DataWplyniecia>\n  <SkrotDokumentu>" +
         XmlEscaped(digest, XmlEscape::kContent) + "</SkrotDokumentu>\n</Potwierdzenie>\n";
}

[[nodiscard]] bool ReadReceipt(const std::string& xml, ReceiptIds* ids, std::string* error) {
  auto tree = ParseSmallXml(xml, kMaxAnswerKB);
  if (!tree) {
    *error = "Poświadczenie odbioru nie jest poprawnym dokumentem XML.";
    return false;
  }
  xmlNodePtr receipt = FindLocal(xmlDocGetRootElement(tree->doc), "Potwierdzenie");
  xmlNodePtr reference = receipt ? FindLocal(receipt->children, "NumerReferencyjny") : nullptr;
  xmlNodePtr form = receipt ? FindLocal(receipt->children, "KodFormularza") : nullptr;
  // Both elements are required before either is copied, so a refusal leaves *ids untouched.
  if (!reference || !form) {
    *error = "Poświadczenie odbioru nie zawiera numeru referencyjnego i kodu formularza.";
    return false;
  }
  ids->reference = Content(reference);
  ids->formCode = Content(form);
  return true;
}

bool IsPackageDigest(const std::string& text) {
  if (text.size() != 64) return false;
  // The ranges are spelled out because isxdigit would also take upper case: 64 characters with one
  // 'F' among them are refused.
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsReferenceNumber(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  // The unsigned type matters: isalnum is undefined for the negative values a plain char can hold.
  // "AB-12" passes, "AB/12" does not.
  for (unsigned char c : text)
    if (!std::isalnum(c) && c != '-') return false;
  return true;
}

}  // namespace esf::connector
