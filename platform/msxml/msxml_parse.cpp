// libxml2 set-up and the one safe way this layer parses documents.
#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/stop_flag.h"
#include "platform/msxml/msxml_internal.h"
#include "platform/msxml/xml_reasons.h"

namespace esf_msxml {

// ---- text ----------------------------------------------------------------------------------------
[[nodiscard]] HRESULT ReturnBstr(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), UINT(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

[[nodiscard]] HRESULT ReturnBstrUtf8(const xmlChar* text, BSTR* out) { return ReturnBstr(FromUtf8(text), out); }

// ---- errors and the entity loader ----------------------------------------------------------------
void ErrorSink::Handler(void* context, xmlErrorPtr error) {
  auto* sink = static_cast<ErrorSink*>(context);
  if (!sink || !error || error->level < XML_ERR_ERROR || sink->has) return;
  sink->has = true;
  sink->code = error->code;
  sink->message = error->message ? error->message : "XML error";
  sink->reason = PolishXmlReason(*error);
  while (!sink->message.empty() &&
         (sink->message.back() == '\n' || sink->message.back() == '\r' || sink->message.back() == ' '))
    sink->message.pop_back();
  sink->line = error->line;
  sink->column = error->int2;
}

namespace {
thread_local LibxmlScope* tlsScope = nullptr;
xmlExternalEntityLoader previousLoader = nullptr;
std::once_flag initOnce;

void InitLibxml();
}  // namespace

xmlParserInputPtr ScopedEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  LibxmlScope* scope = tlsScope;
  if (!scope) return previousLoader ? previousLoader(url, id, ctxt) : nullptr;
  const unsigned char* data = nullptr;
  size_t size = 0;
  if (url && scope->locator_ && *scope->locator_ && (*scope->locator_)(url, &data, &size) && size < 0x7FFFFFFF) {
    // A copy: libxml2 2.9's static input buffers misread documents that switch encoding.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(reinterpret_cast<const char*>(data), int(size), XML_CHAR_ENCODING_NONE);
    if (!buffer) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
      xmlFreeParserInputBuffer(buffer);
      return nullptr;
    }
    // The address is the base against which the schema's own relative references resolve.
    input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
  }
  if (scope->refused_.empty()) scope->refused_ = url ? url : (id ? id : "(no address)");
  return nullptr;
}

namespace {
void InitLibxml() {
  std::call_once(initOnce, [] {
    xmlInitParser();
    previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(ScopedEntityLoader);
  });
}
}  // namespace

LibxmlScope::LibxmlScope(ErrorSink* sink, const XsdLocator* locator) : sink_(sink), locator_(locator) {
  InitLibxml();
  outer_ = tlsScope;
  tlsScope = this;
  savedHandler_ = xmlStructuredError;
  savedContext_ = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(sink_, ErrorSink::Handler);
}

LibxmlScope::~LibxmlScope() {
  xmlSetStructuredErrorFunc(savedContext_, savedHandler_);
  tlsScope = outer_;
}

// ---- parsing -------------------------------------------------------------------------------------
namespace {
// libxml2's push parser appends each chunk to its input buffer and reuses the space it has read only
// once that exceeds the next chunk: the buffer holds two or three chunks, so they are kept small.
constexpr size_t kChunk = 32 * 1024;

struct ParseState {
  startElementNsSAX2Func startElement = nullptr;
  bool prohibitDTD = true;
  bool sawElement = false;
  bool refused = false;
  std::string refusal;
  int line = 0;
  int column = 0;
  // A parse that validates as it reads: where the validator's first error was raised on its line (the
  // validator tells its line only), in characters from 1 as libxml2 counts them.
  const ErrorSink* checkSink = nullptr;
  int checkColumn = 0;
};

void Refuse(xmlParserCtxtPtr ctxt, ParseState* state, std::string text) {
  if (!state->refused) {
    state->refused = true;
    state->refusal = std::move(text);
    if (ctxt->input) {
      state->line = ctxt->input->line;
      state->column = ctxt->input->col;
    }
  }
  xmlStopParser(ctxt);
}

// A DOCTYPE is refused unless allowed, and always when it names an outside document, so that
// nothing outside is ever read.
void GuardedInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (state->prohibitDTD)
    return Refuse(ctxt, state, "dokument zawiera deklarację typu dokumentu (DOCTYPE), której plik nie może mieć");
  if (externalId || systemId) {
    std::string where = systemId ? reinterpret_cast<const char*>(systemId) : reinterpret_cast<const char*>(externalId);
    return Refuse(
        ctxt, state,
        "deklaracja typu dokumentu odwołuje się do dokumentu zewnętrznego (" + where + "), którego się nie wczytuje");
  }
  xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void GuardedStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                         const xmlChar** attributes) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  // Held for huge documents too.
  if (ctxt->nameNr > kXmlMaxDepth) return Refuse(ctxt, state, kXmlTooDeepText);
  state->sawElement = true;
  state->startElement(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                      attributes);
}

// The encoding named by a leading XML declaration ("" when none).
std::string DeclaredEncoding(const std::string& head) {
  if (head.compare(0, 5, "<?xml") != 0) return std::string();
  size_t end = head.find("?>");
  if (end == std::string::npos) return std::string();
  std::string decl = head.substr(0, end);
  size_t at = decl.find("encoding");
  if (at == std::string::npos) return std::string();
  size_t eq = decl.find('=', at);
  if (eq == std::string::npos) return std::string();
  size_t q = decl.find_first_of("\"'", eq);
  if (q == std::string::npos) return std::string();
  size_t qe = decl.find(decl[q], q + 1);
  if (qe == std::string::npos) return std::string();
  return decl.substr(q + 1, qe - q - 1);
}

// Total size of entity replacement text that one document may expand to.
constexpr size_t kEntityExpansionBudget = 10'000'000;

// With a DTD allowed, references to internal entities are replaced by copies of their content, so
// that reading text or evaluating XPath never expands anything again. The total replacement is
// bounded (libxml2 stops nested amplification, not one large entity repeated many times), and an
// entity that is not internal fails the load: its content was never read.
[[nodiscard]] bool ExpandEntityReferences(xmlDocPtr doc, std::string* error) {
  size_t budget = kEntityExpansionBudget;
  std::vector<xmlNodePtr> stack{doc->children};
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    while (n) {
      if (n->type == XML_DTD_NODE) {
        n = n->next;
        continue;
      }
      if (n->type != XML_ENTITY_REF_NODE) {
        if (n->type == XML_ELEMENT_NODE)
          for (xmlAttrPtr a = n->properties; a; a = a->next) stack.push_back(a->children);
        if (n->children) stack.push_back(n->children);
        n = n->next;
        continue;
      }
      xmlEntityPtr entity = xmlGetDocEntity(doc, n->name);
      std::string name = reinterpret_cast<const char*>(n->name);
      if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
        *error = "encja &" + name + "; nie jest zdefiniowana w samym dokumencie, więc się jej nie wczytuje";
        return false;
      }
      size_t cost = size_t(entity->length > 0 ? entity->length : 0) + 1;
      if (cost > budget) {
        *error = "encje dokumentu rozwijają się w więcej niż " + std::to_string(kEntityExpansionBudget) + " znaków";
        return false;
      }
      budget -= cost;
      xmlNodePtr copies =
          entity->children ? xmlDocCopyNodeList(doc, entity->children) : xmlStringGetNodeList(doc, entity->content);
      xmlNodePtr first = nullptr;
      while (copies) {
        xmlNodePtr next = copies->next;
        copies->next = copies->prev = nullptr;
        copies->parent = nullptr;
        // Adjacent text is merged into the previous sibling by libxml2; the result is then the sibling.
        xmlNodePtr placed = xmlAddPrevSibling(n, copies);
        if (!placed) {
          // The copy is still ours, as are those after it.
          xmlFreeNode(copies);
          xmlFreeNodeList(next);
          *error = "nie można wstawić tekstu encji w jej miejsce (brak pamięci)";
          return false;
        }
        if (!first) first = placed;
        copies = next;
      }
      xmlNodePtr after = n->next;
      xmlUnlinkNode(n);
      xmlFreeNode(n);
      // Walk the inserted copies too: nested references are expanded and charged in turn.
      n = first ? first : after;
    }
  }
  return true;
}

// ---- checking without a tree --------------------------------------------------------------------
// The handlers of a parse that builds nothing: the parser's own checks still run.
void NoStartElement(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                    const xmlChar**) {}
void NoEndElement(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void NoText(void*, const xmlChar*, int) {}
void NoComment(void*, const xmlChar*) {}
void NoInstruction(void*, const xmlChar*, const xmlChar*) {}
void NoReference(void*, const xmlChar*) {}

// libxml2's validator appends each piece of an element's text to what it holds after measuring that: a long
// text in many pieces (a fed chunk each, or a few hundred characters outside ASCII each) would cost the
// square of its length. The pieces after the first are joined here and handed on once they are as long as
// what the validator holds, and before anything that is not text: it measures a text a few times only.
//
// Which blanks between elements are layout (left out of the tree, so never validated) the parser decides by
// its current node: whether it has children yet, and whether its first and last are text. Each open element
// stands here as a node with just that, so that the validator sees the text a tree would hold.
xmlNode ChildOfKind(xmlElementType type) {
  xmlNode node{};
  node.type = type;
  return node;
}
xmlNode kTextChild = ChildOfKind(XML_TEXT_NODE);
xmlNode kOtherChild = ChildOfKind(XML_COMMENT_NODE);

struct TextJoin {
  xmlSAXHandler validator{};  // the validator's handlers, as plugged into the parse
  xmlParserCtxtPtr parser = nullptr;
  // Signatures are left out: the depth inside the one being left out (0: none).
  bool skipSignatures = false;
  size_t skipping = 0;
  // The validator's first error ends its work: the rest of the document is only parsed, so that a document
  // of a million errors costs no more than a valid one.
  const ErrorSink* sink = nullptr;
  bool Quiet() const { return skipping || (sink && sink->has); }
  std::string text;
  size_t handed = 0;         // of the current text
  std::deque<xmlNode> open;  // the elements open, innermost last

  void Add(void* ctx, const xmlChar* piece, int length) {
    Child(true);
    if (handed == 0 && text.empty()) {
      handed = size_t(length);
      return validator.characters(ctx, piece, length);
    }
    // Room for what is held until it goes on, at once.
    if (text.empty()) text.reserve(handed + size_t(length));
    text.append(reinterpret_cast<const char*>(piece), size_t(length));
    if (text.size() >= handed) Hand(ctx);
  }
  void Hand(void* ctx) {
    if (text.empty()) return;
    handed += text.size();
    validator.characters(ctx, reinterpret_cast<const xmlChar*>(text.data()), int(text.size()));
    text.clear();
  }
  // Before anything that is not text: what is held goes on, and a new text starts.
  void End(void* ctx) {
    Hand(ctx);
    handed = 0;
  }
  void Child(bool isText) {
    if (open.empty()) return;
    xmlNode& element = open.back();
    xmlNode* child = isText ? &kTextChild : &kOtherChild;
    if (!element.children) element.children = child;
    element.last = child;
  }
  void Open() {
    Child(false);
    open.emplace_back();
    open.back().type = XML_ELEMENT_NODE;
    open.back().name = reinterpret_cast<const xmlChar*>("");
    parser->node = &open.back();
  }
  void Close() {
    if (!open.empty()) open.pop_back();
    parser->node = open.empty() ? nullptr : &open.back();
  }
};
// The join of the parse running on this thread (a parse runs within one call into libxml2).
thread_local TextJoin* tlsJoin = nullptr;

void JoinText(void* ctx, const xmlChar* text, int length) {
  if (!tlsJoin->Quiet()) tlsJoin->Add(ctx, text, length);
}
void JoinLayout(void*, const xmlChar*, int) {}
void JoinStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                      int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                      const xmlChar** attributes) {
  // The validator's handlers stand where GuardedStartElement would: the depth is held here instead.
  xmlParserCtxtPtr parser = tlsJoin->parser;
  if (parser->nameNr > kXmlMaxDepth) return Refuse(parser, static_cast<ParseState*>(parser->_private), kXmlTooDeepText);
  if (tlsJoin->skipping || (tlsJoin->skipSignatures && tlsJoin->parser->nameNr > 0 && uri &&
                            xmlStrEqual(uri, BAD_CAST "http://www.w3.org/2000/09/xmldsig#") &&
                            xmlStrEqual(localname, BAD_CAST "Signature"))) {
    ++tlsJoin->skipping;
    return;
  }
  if (tlsJoin->Quiet()) return;
  tlsJoin->End(ctx);
  tlsJoin->Open();
  tlsJoin->validator.startElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                                    defaultedCount, attributes);
}
void JoinEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  if (tlsJoin->skipping) {
    --tlsJoin->skipping;
    return;
  }
  if (tlsJoin->Quiet()) return;
  tlsJoin->End(ctx);
  tlsJoin->Close();
  tlsJoin->validator.endElementNs(ctx, localname, prefix, uri);
}
void JoinCdata(void* ctx, const xmlChar* text, int length) {
  if (tlsJoin->Quiet()) return;
  tlsJoin->End(ctx);
  tlsJoin->Child(false);
  tlsJoin->validator.cdataBlock(ctx, text, length);
}
void JoinComment(void* ctx, const xmlChar* text) {
  if (tlsJoin->Quiet()) return;
  tlsJoin->Child(false);
  tlsJoin->validator.comment(ctx, text);
}
void JoinInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
  if (tlsJoin->Quiet()) return;
  tlsJoin->Child(false);
  tlsJoin->validator.processingInstruction(ctx, target, data);
}
void JoinReference(void* ctx, const xmlChar* name) {
  if (tlsJoin->Quiet()) return;
  tlsJoin->End(ctx);
  tlsJoin->validator.reference(ctx, name);
}
void JoinEndDocument(void* ctx) {
  if (tlsJoin->Quiet()) return;
  tlsJoin->End(ctx);
  if (tlsJoin->validator.endDocument) tlsJoin->validator.endDocument(ctx);
}

// Where the validator of a parse that keeps no tree is in the document: the parser's line.
int ParserLine(void* context, const char** file, unsigned long* line) {
  auto ctxt = static_cast<xmlParserCtxtPtr>(context);
  if (file) *file = nullptr;
  if (line) *line = ctxt && ctxt->input ? (unsigned long)(ctxt->input->line) : 0;
  // Asked as an error is raised: until the sink holds its first error, the place of the one being raised.
  auto* state = ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
  if (state && state->checkSink && !state->checkSink->has && ctxt->input) state->checkColumn = ctxt->input->col;
  return 0;
}

// What a parse that keeps no tree validates against, and where the validator's first error goes.
struct StreamCheck {
  xmlSchemaPtr schema = nullptr;
  ErrorSink* sink = nullptr;
  bool skipSignatures = false;
};

class Feeder {
 public:
  Feeder(const ParseOptions& options, const char* url, bool ignoreDeclaredEncoding, const StreamCheck* check = nullptr)
      : url_(url), ignoreEncoding_(ignoreDeclaredEncoding), check_(check) {
    options_ = XML_PARSE_NONET;
    if (!options.preserveWhiteSpace) options_ |= XML_PARSE_NOBLANKS;
    keepBlanks_ = options.preserveWhiteSpace;
    if (ignoreDeclaredEncoding) options_ |= XML_PARSE_IGNORE_ENC;
    state_.prohibitDTD = options.prohibitDTD;
    cap_ = options.maxKB > 0 ? uint64_t(options.maxKB) * 1024 : 0;
    // libxml2 refuses a text node over 10 MB (a Base64 attachment of 7.5 MB) unless told the input is
    // huge. With the size cap bounding the whole document and no DTD (so no entity to amplify), a long
    // text costs no more than the cap allows; a document with a DTD keeps libxml2's own limits.
    if (cap_ && options.prohibitDTD) options_ |= XML_PARSE_HUGE;
  }
  ~Feeder() {
    // The context's own handlers come back before the context frees them.
    if (plug_) xmlSchemaSAXUnplug(plug_);
    if (validator_) xmlSchemaFreeValidCtxt(validator_);
    if (ctxt_) {
      ctxt_->node = nullptr;  // one of the join's
      if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
      ctxt_->myDoc = nullptr;
      xmlFreeParserCtxt(ctxt_);
    }
  }

  // False once parsing cannot succeed any more.
  bool Feed(const char* data, size_t size) {
    if (failed_ || foreignRoot_) return false;
    if (StopRequested()) {
      failed_ = state_.refused = true;
      state_.refusal = "odczyt przerwano: skończył się czas na niego";
      return false;
    }
    // A byte-order mark is no content; it can only stand first.
    const size_t mark = fed_ == 0 && size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    if (!content_)
      content_ = std::string_view(data + mark, size - mark).find_first_not_of(" \t\r\n") != std::string_view::npos;
    fed_ += size;
    if (cap_ && fed_ > cap_) {
      tooLarge_ = true;
      failed_ = true;
      return false;
    }
    if (!ctxt_) {
      head_.append(data, std::min(size, size_t(256) - std::min(head_.size(), size_t(256))));
      // The first bytes decide the encoding, so the context starts with at least four of them.
      pending_.append(data, size);
      if (pending_.size() < 4) return true;
      if (!Start(pending_.data(), pending_.size())) return false;
      pending_.clear();
      return Check();
    }
    ParseChunk(data, size, false);
    return Check();
  }

  std::shared_ptr<Tree> Finish(ErrorRecord* error) {
    if (!failed_ && !foreignRoot_) {
      if (!ctxt_ && !Start(pending_.data(), pending_.size())) failed_ = true;
      if (!failed_) {
        ParseChunk(nullptr, 0, true);
        Check();
      }
    }
    if (check_) return nullptr;
    if (!failed_ && ctxt_ && ctxt_->myDoc && ctxt_->myDoc->intSubset &&
        !ExpandEntityReferences(ctxt_->myDoc, &state_.refusal)) {
      failed_ = true;
      state_.refused = true;
    }
    if (!failed_ && ctxt_ && ctxt_->myDoc && ctxt_->myDoc->children) {
      auto tree = std::make_shared<Tree>();
      tree->doc = ctxt_->myDoc;
      ctxt_->myDoc = nullptr;
      // libxml2 leaves standalone at -1 only when there is no XML declaration at all.
      tree->hasDeclaration = tree->doc->standalone != -1;
      if (ignoreEncoding_)
        tree->declaredEncoding = DeclaredEncoding(head_);
      else if (tree->doc->encoding)
        tree->declaredEncoding = reinterpret_cast<const char*>(tree->doc->encoding);
      return tree;
    }
    Describe(error);
    return nullptr;
  }

  // For a parse that keeps no tree, once everything is fed: whether the document parsed (else why in *error)
  // and, when it did and a schema was given, whether it is valid.
  [[nodiscard]] bool Checked(ErrorRecord* error, bool* valid) {
    Finish(nullptr);
    *valid = false;
    if (failed_ || !ctxt_ || !state_.sawElement) {
      Describe(error);
      return false;
    }
    *valid = validator_ && xmlSchemaIsValid(validator_) == 1 && !check_->sink->has;
    return true;
  }

  // Where on its line the validator raised its first error (0: unknown).
  int CheckColumn() const { return state_.checkColumn; }

  void Describe(ErrorRecord* error) {
    if (error) {
      error->url = url_ ? FromUtf8(url_, std::strlen(url_)) : std::wstring();
      if (tooLarge_) {
        error->code = XML_E_TOO_LARGE;
        std::string text = TooLargeText();
        error->reason = FromUtf8(text.data(), text.size());
      } else if (state_.refused) {
        error->code = XML_E_NOT_WELL_FORMED;
        error->reason = FromUtf8(state_.refusal.data(), state_.refusal.size());
        error->line = state_.line;
        error->linepos = state_.column;
      } else {
        error->code = XML_E_NOT_WELL_FORMED;
        if (sink_.has) {
          error->reason = FromUtf8(sink_.reason.data(), sink_.reason.size());
          error->line = sink_.line;
          error->linepos = sink_.column;
        }
        // Fed in chunks, libxml2 names an empty input "extra content" and text that is no markup "empty".
        const bool noElement = !state_.sawElement && (!sink_.has || sink_.code == XML_ERR_DOCUMENT_EMPTY ||
                                                      sink_.code == XML_ERR_DOCUMENT_END);
        if (noElement) {
          error->reason = content_ ? L"plik nie zawiera znaczników XML" : L"plik jest pusty";
        } else if (sink_.has && sink_.code == XML_ERR_DOCUMENT_END && ctxt_ && ctxt_->nameNr > 0 && ctxt_->name) {
          // Input that ends inside an element was cut short; there is no content after its end.
          const std::string name = reinterpret_cast<const char*>(ctxt_->name);
          error->reason = L"plik urywa się przed końcem elementu " + FromUtf8(name.data(), name.size());
        }
      }
    }
  }

  void FailIo(ErrorRecord* error, const std::string& text) {
    failed_ = true;
    if (error) {
      error->code = XML_E_IO;
      error->reason = FromUtf8(text.data(), text.size());
      error->url = url_ ? FromUtf8(url_, std::strlen(url_)) : std::wstring();
    }
  }
  bool TooLarge(uint64_t size) const { return cap_ && size > cap_; }
  void FailTooLarge() {
    tooLarge_ = true;
    failed_ = true;
  }
  ErrorSink* Sink() { return &sink_; }

 private:
  bool Start(const char* data, size_t size) {
    ctxt_ = xmlCreatePushParserCtxt(nullptr, nullptr, data, int(size), url_);
    if (!ctxt_) {
      failed_ = true;
      return false;
    }
    xmlCtxtUseOptions(ctxt_, options_);
    // Process-wide libxml2 defaults (another library may have switched on entity substitution or
    // DTD loading) must not reach this parser.
    ctxt_->options &=
        ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
    if (!(options_ & XML_PARSE_HUGE)) ctxt_->options &= ~XML_PARSE_HUGE;
    ctxt_->replaceEntities = 0;
    ctxt_->loadsubset = 0;
    ctxt_->validate = 0;
    ctxt_->linenumbers = 1;
    ctxt_->keepBlanks = keepBlanks_ ? 1 : 0;
    ctxt_->sax->ignorableWhitespace = keepBlanks_ ? xmlSAX2Characters : xmlSAX2IgnorableWhitespace;
    ctxt_->_private = &state_;
    ctxt_->sax->internalSubset = GuardedInternalSubset;
    if (ctxt_->sax->startElementNs) {
      state_.startElement = ctxt_->sax->startElementNs;
      ctxt_->sax->startElementNs = GuardedStartElement;
    }
    return !check_ || StartCheck();
  }
  // Nothing is built; the validator, when there is a schema, sees the document as it is read.
  bool StartCheck() {
    xmlSAXHandlerPtr sax = ctxt_->sax;
    state_.startElement = NoStartElement;
    sax->endElementNs = NoEndElement;
    sax->characters = sax->ignorableWhitespace = sax->cdataBlock = NoText;
    sax->comment = NoComment;
    sax->processingInstruction = NoInstruction;
    sax->reference = NoReference;
    if (!check_->schema) return true;
    validator_ = xmlSchemaNewValidCtxt(check_->schema);
    state_.checkSink = check_->sink;
    if (validator_) {
      xmlSchemaSetValidStructuredErrors(validator_, ErrorSink::Handler, check_->sink);
      xmlSchemaValidateSetLocator(validator_, ParserLine, ctxt_);
      plug_ = xmlSchemaSAXPlug(validator_, &ctxt_->sax, &ctxt_->userData);
    }
    if (!plug_) {
      failed_ = true;
      state_.refused = true;
      state_.refusal = "nie można uruchomić sprawdzania ze schematem (brak pamięci)";
      return false;
    }
    join_.validator = *ctxt_->sax;
    join_.parser = ctxt_;
    join_.skipSignatures = check_->skipSignatures;
    join_.sink = check_->sink;
    joined_ = *ctxt_->sax;
    // Layout blanks are told apart as when the tree is built, and dropped as the tree drops them.
    joined_.characters = JoinText;
    joined_.ignorableWhitespace = keepBlanks_ ? JoinText : JoinLayout;
    joined_.startElementNs = JoinStartElement;
    joined_.endElementNs = JoinEndElement;
    joined_.cdataBlock = JoinCdata;
    joined_.comment = JoinComment;
    joined_.processingInstruction = JoinInstruction;
    joined_.reference = JoinReference;
    joined_.endDocument = JoinEndDocument;
    ctxt_->sax = &joined_;
    return true;
  }
  void ParseChunk(const char* data, size_t size, bool terminate) {
    TextJoin* outer = tlsJoin;
    tlsJoin = &join_;
    xmlParseChunk(ctxt_, data, int(size), terminate ? 1 : 0);
    tlsJoin = outer;
  }
  // A fatal error, an undeclared prefix or a refusal ends the parse; feeding more is wasted work. libxml2
  // stops some parses without marking the document malformed (a text node over its limit, memory): the tree
  // it leaves is cut short, so that is a failure too.
  bool Check() {
    if (state_.refused || !ctxt_->wellFormed || !ctxt_->nsWellFormed || ctxt_->disableSAX) failed_ = true;
    // A root element the schemas do not declare is all the validator says of the document: reading on would
    // check its form only, at the cost of the whole of it.
    if (!failed_ && check_ && check_->sink->has && check_->sink->code == XML_SCHEMAV_CVC_ELT_1) foreignRoot_ = true;
    return !failed_ && !foreignRoot_;
  }
  std::string TooLargeText() const {
    return "dokument jest większy niż dopuszczalne " + std::to_string(cap_ / 1024) + " KB (ustawienie MaxXMLSize)";
  }

  const char* url_;
  bool ignoreEncoding_;
  int options_ = 0;
  bool keepBlanks_ = false;
  uint64_t cap_ = 0;
  uint64_t fed_ = 0;
  bool failed_ = false;
  bool foreignRoot_ = false;  // the schemas declare no such root: read no further
  bool tooLarge_ = false;
  bool content_ = false;  // a byte other than blanks was fed
  ParseState state_;
  ErrorSink sink_;
  std::string head_;
  std::string pending_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  const StreamCheck* check_;
  xmlSchemaValidCtxtPtr validator_ = nullptr;
  xmlSchemaSAXPlugPtr plug_ = nullptr;
  TextJoin join_;
  xmlSAXHandler joined_{};
};
}  // namespace

namespace {
// Feeds the whole source; false when it cannot be read (the reason in *error).
[[nodiscard]] bool FeedSource(Feeder& feeder, const ParseSource& source, ErrorRecord* error) {
  if (source.text) {
    // Converted to UTF-8 a chunk at a time, so that the text is never held twice.
    std::string chunk;
    chunk.reserve(kChunk + 8);
    const wchar_t* p = source.text;
    for (bool more = true; more;) {
      while (chunk.size() < kChunk) {
        wchar_t c = *p;
        if (c == 0) {
          more = false;
          break;
        }
        if (c < 0x80)
          chunk.push_back(char(c));
        else
          AppendUtf8(chunk, c);
        ++p;
      }
      if (!chunk.empty() && !feeder.Feed(chunk.data(), chunk.size())) break;
      chunk.clear();
    }
  } else if (source.path) {
    // Only a regular file is read: a FIFO or a device would block or never end.
    int fd = ::open(source.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      feeder.FailIo(error, std::string("nie można odczytać pliku ") + source.path);
      return false;
    }
    if (feeder.TooLarge(uint64_t(st.st_size))) {
      ::close(fd);
      feeder.FailTooLarge();
      return true;
    }
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
      ssize_t n = ::read(fd, buffer.get(), kChunk);
      if (n < 0) {
        ::close(fd);
        feeder.FailIo(error, std::string("odczyt pliku ") + source.path + " nie powiódł się");
        return false;
      }
      if (n == 0 || !feeder.Feed(buffer.get(), size_t(n))) break;
    }
    ::close(fd);
  } else if (source.bytes) {
    for (size_t at = 0; at < source.size; at += kChunk)
      if (!feeder.Feed(reinterpret_cast<const char*>(source.bytes) + at, std::min(kChunk, source.size - at))) break;
  }
  return true;
}

}  // namespace

std::shared_ptr<Tree> ParseXml(const ParseSource& source, const ParseOptions& options, ErrorRecord* error) {
  if (error) *error = ErrorRecord{};
  Feeder feeder(options, source.path, source.text != nullptr || source.utf8);
  // Documents never load anything from outside: the scope refuses every external load.
  LibxmlScope scope(feeder.Sink(), nullptr);
  if (!FeedSource(feeder, source, error)) return nullptr;
  return feeder.Finish(error);
}

bool CheckXml(const ParseSource& source, const ParseOptions& options, const CompiledSchema* schema, ErrorRecord* error,
              bool* valid, ErrorRecord* invalid, bool skipSignatures) {
  if (error) *error = ErrorRecord{};
  *invalid = ErrorRecord{};
  *valid = false;
  ErrorSink sink;
  const StreamCheck check{schema ? SchemaOf(*schema) : nullptr, &sink, skipSignatures};
  Feeder feeder(options, source.path, source.text != nullptr || source.utf8, &check);
  LibxmlScope scope(feeder.Sink(), nullptr);
  if (!FeedSource(feeder, source, error) || !feeder.Checked(error, valid)) return false;
  if (schema && !*valid) {
    *invalid = sink.SchemaInvalid();
    if (invalid->linepos == 0) invalid->linepos = feeder.CheckColumn();
  }
  return true;
}

Tree::~Tree() {
  if (doc) xmlFreeDoc(doc);
}

namespace {
std::shared_ptr<Tree> ParseSafely(const ParseSource& source, const SafeParseOptions& safe, std::wstring* reason) {
  ParseOptions options;
  options.preserveWhiteSpace = safe.preserveWhiteSpace;
  options.prohibitDTD = true;
  options.maxKB = safe.maxKB;
  ErrorRecord record;
  auto tree = ParseXml(source, options, &record);
  if (tree && tree->doc && xmlDocGetRootElement(tree->doc)) return tree;
  if (reason) *reason = record.line > 0 ? record.reason + L" w wierszu " + std::to_wstring(record.line) : record.reason;
  return nullptr;
}
}  // namespace

std::shared_ptr<Tree> ParseBytesSafely(const unsigned char* bytes, size_t size, const SafeParseOptions& options,
                                       std::wstring* reason) {
  ParseSource source;
  source.bytes = bytes;
  source.size = size;
  return ParseSafely(source, options, reason);
}

std::shared_ptr<Tree> ParseFileSafely(const char* path, const SafeParseOptions& options, std::wstring* reason) {
  ParseSource source;
  source.path = path;
  return ParseSafely(source, options, reason);
}

}  // namespace esf_msxml
