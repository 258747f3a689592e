// Reading a set of schema documents without compiling them: which elements a path reaches, whether each
// may be absent, the facets its simple type collects from every derivation step, and pattern facets.
#include "platform/msxml/xsd_facts.h"

#include <gtest/gtest.h>

namespace {

using esf_msxml::XsdElementFacts;
using esf_msxml::XsdName;
using esf_msxml::XsdSchemaSet;

// Tests schema facts read without a validator: XsdSchemaSet answers what holds for the element at
// the end of a path, and XsdPatternMatches tests a value against one pattern. Two schema texts
// feed the set. The namespace urn:b has prefix b in one and t in the other, so references resolve
// only when prefixes are turned into namespaces. The first test walks paths down from Root, and
// the second tries single patterns.
const char kA[] = "urn:a";
const char kB[] = "urn:b";

// Two namespaces: the main one refers to the other's types and elements by its own prefix.
const char kTypes[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:b="urn:b"
    targetNamespace="urn:b" elementFormDefault="qualified">
  <xs:simpleType name="Code"><xs:restriction base="b:Short"><xs:pattern value="[A-Z]{2}\d*"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="Short"><xs:restriction base="xs:token"><xs:maxLength value="5"/><xs:minLength value="2"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="Kind"><xs:restriction base="xs:string"><xs:enumeration value="Ą"/><xs:enumeration value="B"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="Many"><xs:list itemType="xs:int"/></xs:simpleType>
  <xs:element name="Shared" type="b:Code"/>
</xs:schema>)";

// Root extends Base and refers to the group Tail, so Inherited and InGroup are declared outside it
// yet must be found as its direct children. InGroup sets no minOccurs of its own; it may be absent
// because the reference to its group has minOccurs 0.
const char kMain[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:a="urn:a" xmlns:t="urn:b"
    targetNamespace="urn:a" elementFormDefault="qualified">
  <xs:complexType name="Base"><xs:sequence><xs:element name="Inherited" type="xs:date"/></xs:sequence></xs:complexType>
  <xs:group name="Tail"><xs:sequence><xs:element name="InGroup" type="t:Kind"/></xs:sequence></xs:group>
  <xs:element name="Root">
    <xs:complexType><xs:complexContent><xs:extension base="a:Base"><xs:sequence>
      <xs:element name="Required" type="t:Code"/>
      <xs:element name="Maybe" type="xs:string" minOccurs="0"/>
      <xs:choice><xs:element name="One" type="t:Many"/><xs:element name="Other" type="xs:string"/></xs:choice>
      <xs:element ref="t:Shared"/>
      <xs:group ref="a:Tail" minOccurs="0"/>
      <xs:element name="Amount"><xs:simpleType><xs:restriction base="xs:decimal">
        <xs:totalDigits value="16"/><xs:fractionDigits value="2"/><xs:minInclusive value="0"/>
      </xs:restriction></xs:simpleType></xs:element>
      <xs:element name="Nested"><xs:complexType><xs:sequence>
        <xs:element name="Leaf" type="xs:string" minOccurs="0"/>
      </xs:sequence></xs:complexType></xs:element>
    </xs:sequence></xs:extension></xs:complexContent></xs:complexType>
  </xs:element>
</xs:schema>)";

TEST(XsdFacts, ElementsAlongPaths) {
  // The middle text is not XML. The set has to pass over it and still know the schemas on either
  // side.
  const XsdSchemaSet set({kTypes, "<not a schema", kMain});
  EXPECT_TRUE(set.Declares("element", {kA, "Root"}));
  EXPECT_TRUE(set.Declares("simpleType", {kB, "Code"}));
  // Code is declared in urn:b only, so the same local name under urn:a must not be found.
  EXPECT_FALSE(set.Declares("simpleType", {kA, "Code"}));

  struct Case {
    std::vector<XsdName> steps;
    bool optional, known;
    const char* builtin;
    // The standard type at which the derivation ends; for the lengths below, -1 means that no step
    // set the facet.
    int minLength, maxLength;
    size_t patternSteps, enumeration;
  };
  // Code restricts Short, which restricts xs:token. Required therefore ends at token with lengths
  // 2 and 5 taken from Short and one pattern from Code, and Shared gets the same through a
  // reference into the other namespace. A member of a choice counts as optional even without
  // minOccurs, since another member may stand in its place.
  const Case cases[] = {
      {{{kA, "Required"}}, false, true, "token", 2, 5, 1, 0},
      {{{kA, "Maybe"}}, true, true, "string", -1, -1, 0, 0},
      {{{kA, "One"}}, true, false, "", -1, -1, 0, 0},  // a choice member; a list type is not understood
      {{{kA, "Other"}}, true, true, "string", -1, -1, 0, 0},
      {{{kB, "Shared"}}, false, true, "token", 2, 5, 1, 0},
      {{{kA, "InGroup"}}, true, true, "string", -1, -1, 0, 2},
      {{{kA, "Inherited"}}, false, true, "date", -1, -1, 0, 0},
      {{{kA, "Nested"}, {kA, "Leaf"}}, true, true, "string", -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.back().local);
    XsdElementFacts f;
    // The first name is a global element and the steps lead down from it, so Leaf is reached
    // through Nested.
    ASSERT_TRUE(set.FindElement({kA, "Root"}, c.steps, &f));
    EXPECT_EQ(f.optional, c.optional);
    EXPECT_EQ(f.known, c.known);
    EXPECT_EQ(f.builtin, c.builtin);
    EXPECT_EQ(f.minLength, c.minLength);
    EXPECT_EQ(f.maxLength, c.maxLength);
    EXPECT_EQ(f.patterns.size(), c.patternSteps);
    EXPECT_EQ(f.enumeration.size(), c.enumeration);
  }

  XsdElementFacts amount;
  ASSERT_TRUE(set.FindElement({kA, "Root"}, {{kA, "Amount"}}, &amount));
  EXPECT_EQ(amount.totalDigits, 16);
  EXPECT_EQ(amount.fractionDigits, 2);
  // The bound is kept as the schema's text, not as a number.
  EXPECT_EQ(amount.minInclusive, "0");
  XsdElementFacts kind;
  ASSERT_TRUE(set.FindElement({kA, "Root"}, {{kA, "InGroup"}}, &kind));
  // Enumeration values are wide strings in the order of declaration, so the two-byte UTF-8 letter
  // has to arrive decoded.
  EXPECT_EQ(kind.enumeration.front(), L"Ą");
  XsdElementFacts token;
  ASSERT_TRUE(set.FindElement({kA, "Root"}, {{kA, "Required"}}, &token));
  // Neither Code nor Short sets whiteSpace; collapsing comes from xs:token itself.
  EXPECT_TRUE(token.collapse);

  XsdElementFacts untouched;
  // A marker, so that the failed lookups below can be shown to leave the caller's facts alone.
  untouched.builtin = "kept";
  EXPECT_FALSE(set.FindElement({kA, "Root"}, {{kB, "Required"}}, &untouched));  // wrong namespace
  EXPECT_FALSE(set.FindElement({kA, "Root"}, {{kA, "Leaf"}}, &untouched));      // not a child of the root
  EXPECT_FALSE(set.FindElement({kA, "Missing"}, {{kA, "Required"}}, &untouched));
  EXPECT_EQ(untouched.builtin, "kept");
}

TEST(XsdFacts, PatternsMatchWholeValues) {
  struct Case {
    const char* pattern;
    const char* value;
    bool matches;
  };
  // A pattern has to cover the whole value: ten digits after an x do not match, although they
  // would as a part. PL matches because \d* may take no digits, and \p{L} accepts letters outside
  // ASCII but not the trailing 1.
  const Case cases[] = {
      {"\\d{10}", "5892013083", true},   {"\\d{10}", "589201308", false},
      {"\\d{10}", "x5892013083", false},  // anchored at both ends
      {"\\d{2}-\\d{3}", "83-300", true}, {"[A-Z]{2}\\d*", "PL", true},
      {"\\p{L}+", "Zażółć", true},       {"\\p{L}+", "Zażółć1", false},
      {"(unclosed", "anything", true},  // a pattern that does not compile refuses nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.value);
    EXPECT_EQ(esf_msxml::XsdPatternMatches(c.pattern, c.value), c.matches);
  }
}

}  // namespace
