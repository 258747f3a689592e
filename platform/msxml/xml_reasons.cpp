#include "platform/msxml/xml_reasons.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <string_view>

namespace esf_msxml {
namespace {

std::string Str(const char* text) { return text ? text : ""; }

std::string LocalName(std::string name) {
  if (const size_t brace = name.find('}'); brace != std::string::npos) name.erase(0, brace + 1);
  if (const size_t colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
  return name;
}

// The quoted text after marker in libxml2's message: its words are read for the names they carry, never shown.
std::string Quoted(const std::string& message, std::string_view marker) {
  const size_t at = message.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t start = at + marker.size();
  const size_t end = message.find('\'', start);
  return end == std::string::npos ? std::string() : message.substr(start, end - start);
}

// The names listed as expected, without their namespaces.
std::string ExpectedNames(const std::string& message) {
  size_t at = message.find("Expected is ");
  if (at == std::string::npos) return std::string();
  const size_t open = message.find("( ", at);
  const size_t close = open == std::string::npos ? open : message.find(" )", open);
  if (close == std::string::npos) return std::string();
  const std::string list = message.substr(open + 2, close - open - 2);
  std::string out;
  for (size_t from = 0; from < list.size();) {
    size_t comma = list.find(", ", from);
    if (comma == std::string::npos) comma = list.size();
    out += (out.empty() ? "" : ", ") + LocalName(list.substr(from, comma - from));
    from = comma + 2;
  }
  return out;
}

std::string CharacterCode(int value) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(value));
  return code;
}

// A value as the person typed it, in quotes.
std::string Value(const char* text) { return "\"" + Str(text) + "\""; }

std::string SchemaReason(const xmlError& e, const std::string& message) {
  const std::string s1 = Str(e.str1), s2 = Str(e.str2);
  switch (e.code) {
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_2:
    case XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_3: {
      const std::string type = Quoted(message, "atomic type '");
      const auto is = [&](std::string_view word) { return type.find(word) != std::string::npos; };
      if (is("date") || is("Date") || is("Data"))
        return "wartość " + Value(e.str1) + " nie jest poprawną datą (RRRR-MM-DD)";
      if (is("decimal") || is("Kwota") || is("Decimal"))
        return "wartość " + Value(e.str1) + " nie jest poprawną liczbą dziesiętną";
      if (is("int") || is("Int") || is("Liczba"))
        return "wartość " + Value(e.str1) + " nie jest poprawną liczbą całkowitą";
      if (is("boolean")) return "wartość " + Value(e.str1) + " nie jest wartością logiczną (true albo false)";
      return "wartość " + Value(e.str1) + " nie jest poprawną wartością tego elementu";
    }
    case XML_SCHEMAV_CVC_LENGTH_VALID:
      return "wartość ma długość " + s1 + ", a schemat wymaga " + s2;
    case XML_SCHEMAV_CVC_MINLENGTH_VALID:
      return "tekst jest za krótki (długość " + s1 + ", najmniej " + s2 + ")";
    case XML_SCHEMAV_CVC_MAXLENGTH_VALID:
      return "tekst jest za długi (długość " + s1 + ", najwięcej " + s2 + ")";
    case XML_SCHEMAV_CVC_MININCLUSIVE_VALID:
      return "wartość " + s1 + " jest mniejsza, niż dopuszcza schemat (najmniej " + s2 + ")";
    case XML_SCHEMAV_CVC_MAXINCLUSIVE_VALID:
      return "wartość " + s1 + " jest większa, niż dopuszcza schemat (najwięcej " + s2 + ")";
    case XML_SCHEMAV_CVC_MINEXCLUSIVE_VALID:
      return "wartość " + s1 + " musi być większa niż " + s2;
    case XML_SCHEMAV_CVC_MAXEXCLUSIVE_VALID:
      return "wartość " + s1 + " musi być mniejsza niż " + s2;
    case XML_SCHEMAV_CVC_TOTALDIGITS_VALID:
      return "liczba " + s1 + " ma za dużo cyfr (najwięcej " + s2 + ")";
    case XML_SCHEMAV_CVC_FRACTIONDIGITS_VALID:
      return "liczba " + s1 + " ma za dużo miejsc po przecinku (najwięcej " + s2 + ")";
    case XML_SCHEMAV_CVC_PATTERN_VALID:
      return "wartość " + Value(e.str1) + " nie ma postaci wymaganej przez schemat";
    // A value outside a list is named: the list itself (the PKD codes: hundreds) tells the person nothing.
    case XML_SCHEMAV_CVC_ENUMERATION_VALID:
      return "wartość " + Value(e.str1) + " spoza listy wartości dozwolonych przez schemat";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_1:
      return "element musi być pusty";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_2:
      return "element może zawierać tylko tekst, bez elementów";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_3:
      return "element może zawierać tylko elementy, bez tekstu";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_2_4:
    case XML_SCHEMAV_ELEMENT_CONTENT: {
      // One code for a child missing and for one out of place: the element named tells them apart.
      const std::string expected = ExpectedNames(message);
      if (message.find("Missing child") != std::string::npos)
        return expected.empty() ? "brakuje wymaganego elementu" : "brakuje wymaganego elementu " + expected;
      return expected.empty() ? "element nie jest dozwolony w tym miejscu"
                              : "element nie jest dozwolony w tym miejscu (oczekiwany: " + expected + ")";
    }
    case XML_SCHEMAV_CVC_ELT_1:
      return kForeignRootReason;
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
      return "atrybut nie jest dozwolony";
    case XML_SCHEMAV_CVC_AU:
    case XML_SCHEMAV_CVC_ELT_5_2_2_1:
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_1:
    case XML_SCHEMAV_CVC_ELT_5_2_2_2_2:
      return "wartość różni się od wartości stałej, którą wymaga schemat";
    case XML_SCHEMAV_CVC_ATTRIBUTE_3:
      return "niepoprawna wartość atrybutu";
    case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
      return "brakuje wymaganego atrybutu " + s1;
    case XML_SCHEMAV_CVC_IDC:
      return "wartość klucza albo odwołania do klucza niezgodna ze schematem";
    default:
      return "dane niezgodne ze schematem";
  }
}

std::string ParseReason(const xmlError& e, const std::string& message, const std::string& element) {
  const std::string s1 = Str(e.str1), s2 = Str(e.str2);
  const std::string in = element.empty() ? std::string() : " w elemencie " + element;
  switch (e.code) {
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
      if (e.str3 && *e.str3)
        return "prefiks przestrzeni nazw " + s1 + " atrybutu " + s2 + " elementu " + Str(e.str3) +
               " nie jest zadeklarowany";
      return "prefiks przestrzeni nazw " + s1 + " elementu " + s2 + " nie jest zadeklarowany";
    case XML_NS_ERR_QNAME:
      return "niepoprawna nazwa z prefiksem przestrzeni nazw" + in;
    case XML_NS_ERR_ATTRIBUTE_REDEFINED:
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "atrybut " + s1 + " występuje dwa razy" + in;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
      return "nieznana encja &" + s1 + ";" + in;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_ENTITYREF_NO_NAME:
      return "znak & nie rozpoczyna poprawnej encji (tekst zapisuje go jako &amp;)" + in;
    case XML_ERR_INVALID_CHAR:
      // libxml2 says so of bytes that are no UTF-8 too: it gives them, and no character.
      if (s1.rfind("Bytes:", 0) == 0)
        return "tekst nie jest zapisany w UTF-8 ani w kodowaniu podanym w deklaracji XML" + in;
      return "tekst zawiera znak " + CharacterCode(e.int1) + ", którego nie można zapisać w pliku XML";
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
      return "niepoprawne odwołanie do znaku (&#...;)" + in;
    case XML_ERR_INVALID_ENCODING:
      return "tekst nie jest zapisany w UTF-8 ani w kodowaniu podanym w deklaracji XML" + in;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return "nieobsługiwane kodowanie " + s1 + " podane w deklaracji XML";
    case XML_ERR_DOCUMENT_EMPTY:
      return "plik nie zawiera znaczników XML";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
      return "po końcu elementu głównego są jeszcze inne dane";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "znacznik końcowy </" + s2 + "> nie pasuje do elementu " + s1 + " otwartego w wierszu " +
             std::to_string(e.int1);
    case XML_ERR_TAG_NOT_FINISHED:
      return "plik urywa się przed końcem elementu " + s1;
    case XML_ERR_GT_REQUIRED:
      if (s1.empty()) return "znacznik nie jest zamknięty znakiem >" + in;
      return "znacznik elementu " + s1 + " nie jest zamknięty znakiem >";
    case XML_ERR_LT_IN_ATTRIBUTE:
      return "wartość atrybutu zawiera znak <" + in;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_EQUAL_REQUIRED:
      return "wartość atrybutu nie jest ujęta w cudzysłów" + in;
    case XML_ERR_NAME_REQUIRED:
      if (message.find("EntityRef") != std::string::npos)
        return "znak & nie rozpoczyna poprawnej encji (tekst zapisuje go jako &amp;)" + in;
      return "niepoprawna nazwa elementu albo atrybutu" + in;
    case XML_ERR_MISPLACED_CDATA_END:
      return "tekst zawiera ciąg ]]>" + in;
    case XML_ERR_LTSLASH_REQUIRED:
      return "brakuje znacznika końcowego" + in;
    case XML_ERR_COMMENT_NOT_FINISHED:
    case XML_ERR_CDATA_NOT_FINISHED:
    case XML_ERR_PI_NOT_FINISHED:
      return "plik urywa się w środku komentarza albo sekcji" + in;
    case XML_ERR_NO_MEMORY:
      if (message.find("huge text") != std::string::npos) return "tekst jest za długi" + in;
      return "brak pamięci na odczytanie dokumentu";
    case XML_SAVE_CHAR_INVALID:
      return "tekstu nie można zapisać w wybranym kodowaniu";
    case XML_SAVE_UNKNOWN_ENCODING:
      return "nieznane kodowanie zapisu";
    case XML_C14N_RELATIVE_NAMESPACE:
      return "przestrzeń nazw " + (s1.empty() ? std::string() : s1 + " ") + "ma adres względny";
    default:
      if (e.domain == XML_FROM_IO || e.domain == XML_FROM_OUTPUT) return "błąd odczytu albo zapisu dokumentu";
      return "dokument ma błąd budowy XML" + in;
  }
}

}  // namespace

std::string PolishXmlReason(const _xmlError& error) {
  const std::string message = Str(error.message);
  if (error.domain == XML_FROM_SCHEMASV || error.domain == XML_FROM_SCHEMASP) {
    std::string element = LocalName(Quoted(message, "Element '"));
    if (element.empty() && error.node) {
      const auto* node = static_cast<const xmlNode*>(error.node);
      if (node->name) element = reinterpret_cast<const char*>(node->name);
    }
    const std::string attribute = Quoted(message, "', attribute '");
    std::string named = element.empty() ? std::string() : "element " + element;
    if (!named.empty() && !attribute.empty()) named += ", atrybut " + LocalName(attribute);
    const std::string why = SchemaReason(error, message);
    return named.empty() ? why : named + ": " + why;
  }
  std::string element;
  if ((error.domain == XML_FROM_PARSER || error.domain == XML_FROM_NAMESPACE) && error.ctxt) {
    const auto* parser = static_cast<const xmlParserCtxt*>(error.ctxt);
    if (parser->name) element = reinterpret_cast<const char*>(parser->name);
  }
  return ParseReason(error, message, element);
}

std::string ReasonElement(const std::string& reason) {
  if (reason.rfind("element ", 0) != 0) return std::string();
  const size_t end = reason.find_first_of(":,", 8);
  return end == std::string::npos ? std::string() : reason.substr(8, end - 8);
}

std::string ReasonWithoutElement(const std::string& reason) {
  const std::string element = ReasonElement(reason);
  if (element.empty()) return reason;
  // ", atrybut A: why" keeps its attribute.
  return reason.substr(8 + element.size() + 2);
}

}  // namespace esf_msxml
