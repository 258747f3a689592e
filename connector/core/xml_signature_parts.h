// The pieces of an XML signature that signing, listing and verifying share: safe parsing of outside
// XML, finding a signature's elements, and its XAdES signed properties. Private to connector/core.
#pragma once

#include <libxml/tree.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "connector/core/key_pairs.h"
#include "connector/core/xml_signature.h"
#include "platform/com/com.h"
#include "platform/msxml/libxml_tree.h"

namespace esf::connector {

constexpr char kDSigNs[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char kXadesNs[] = "http://uri.etsi.org/01903/v1.3.2#";
constexpr char kSignedPropertiesType[] = "http://uri.etsi.org/01903#SignedProperties";
constexpr char kSha256Uri[] = "http://www.w3.org/2001/04/xmlenc#sha256";

// xmlsec and its OpenSSL back end, once per process.
[[nodiscard]] bool EnsureXmlSec(std::string* error);

// xmlsec's error reports go to the running thread's records instead of stderr (set once, by EnsureXmlSec).
void CollectXmlSecErrors();
// Each operation starts without a failure or records of an earlier one.
void ClearXmlSecFailure();
// Forgets the records, before a call whose own failure is to be told apart from earlier ones.
void BeginXmlSecCall();
// "call: xmlsec's first reason" from the records since the last BeginXmlSecCall.
std::string XmlSecReason(const char* call);
// libxml2's first error since then, said for a person; "" with none.
std::string FirstXmlReason();
// The operation failed at call (or for the reason given): TakeXmlSecFailure names it.
void NoteXmlSecFailure(const char* call);
void NoteXmlSecFailure(const std::string& reason);

using TreePtr = std::shared_ptr<esf_msxml::Tree>;
// Outside XML read with the XML layer's safe settings (no DTD, no network, capped), whitespace kept so
// that signed text stays as it was signed; what names the document in the error ("Plik podpisany").
TreePtr ParseFile(const std::string& path, const std::string& what, std::string* error);
TreePtr ParseBytes(const unsigned char* bytes, size_t size, const std::string& what, std::string* error);

std::string AttributeText(xmlNodePtr node, const char* name);
std::string NodeText(xmlNodePtr node);
bool IsElement(xmlNodePtr node, const char* name, const char* ns);
// The first descendant element with the name and namespace, or null.
xmlNodePtr FindBelow(xmlNodePtr root, const char* name, const char* ns);
// Every ds:Signature of the document, in document order.
std::vector<xmlNodePtr> Signatures(xmlDocPtr doc);
// Whether a reference's URI names the whole document: "", or "#xpointer(/)" (the same with its comments).
bool WholeDocumentUri(const std::string& uri);
// Registers the Id attributes of the document, so that "#id" references resolve.
void RegisterIds(xmlDocPtr doc);

// The children of the root element beside the one that holds node, set aside while node's subtree is
// canonicalised: its canonical form shows none of them (what it inherits comes from its ancestors, which
// stay), yet the canonicaliser would walk every node of them, the whole statement for a part of a
// signature. They are put back as they were; the tree must not change meanwhile.
class RootChildrenAside {
 public:
  explicit RootChildrenAside(xmlNodePtr node);
  ~RootChildrenAside();
  RootChildrenAside(const RootChildrenAside&) = delete;
  RootChildrenAside& operator=(const RootChildrenAside&) = delete;

 private:
  xmlNodePtr root_ = nullptr, kept_ = nullptr, first_ = nullptr, last_ = nullptr, prev_ = nullptr, next_ = nullptr;
};

// The xades:SignedProperties that the signature's reference of the SignedProperties type names, when
// that element lies inside the signature itself; null otherwise.
xmlNodePtr SignedPropertiesOf(xmlNodePtr signature);
// The first certificate of the signature's KeyInfo.
X509Ptr KeyInfoCertificate(xmlNodePtr signature);
// An xsd:dateTime as local time; 0 when it is none.
DATE LocalDate(const std::string& text);
// An xsd:dateTime as a moment; false when it is none. Without a zone it is local time.
bool MomentOf(const std::string& text, time_t* moment);
// A local OLE date as a moment.
time_t MomentOfLocalDate(DATE local);
std::string Base64(const unsigned char* data, size_t size);
// The document's bytes in its own encoding, as the library's memory dump writes them; empty when libxml2
// cannot write them. sizeHint: about how many bytes they take.
std::string Serialise(xmlDocPtr doc, size_t sizeHint = 0);
// The same bytes handed to write piece by piece (as an output buffer of libxml2 hands them); false when a
// write or libxml2 failed.
bool SerialiseTo(xmlDocPtr doc, xmlOutputWriteCallback write, void* context);

// After SignTree signed a document that held no other signature: how ReadSignaturesOf lists the bytes
// written from it under trust, found from the signed tree itself (xmlsec has just digested its references
// over it, so they are not digested again). False when the document is not such: then only a read can tell.
bool ListMadeSignature(xmlDocPtr doc, const SignerTrust& trust, std::vector<SignatureDetails>* signatures);
// A listing of the bytes whose SHA-256 (hex) is digest, kept for the next ReadSignaturesOf in this process,
// which takes it when given these very bytes under the same trust; a new signing or validation forgets it.
void KeepListing(std::string digest, const SignerTrust& trust, std::vector<SignatureDetails> signatures);
void ForgetKeptListing();

}  // namespace esf::connector
