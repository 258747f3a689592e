// Statement files made to hurt the import: nesting past any reader's depth, bytes that do not say what
// their declaration says, and a flood of elements the schemas refuse. Each is refused with the import's
// words and changes nothing; the files are made here from a valid filing.
#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/base/text_util.h"
#include "tests/processor_time.h"
#include "tests/statement/statement_xml_fixture.h"

namespace {

using namespace esfxmltest;
using namespace StatementXml;

// The valid filing with text put in after the header's last element, or after the root's last part.
std::string Filing(const std::string& inHeader, const std::string& afterParts = std::string()) {
  std::string bytes = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(bytes, "</jin:WariantSprawozdania>", "</jin:WariantSprawozdania>" + inHeader);
  const size_t end = bytes.rfind("</tns:JednostkaInna>");
  bytes.insert(end, afterParts);
  return bytes;
}

std::string Nested(size_t depth) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<a>";
  for (size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The bytes with a letter for each character written in several bytes.
std::string Ascii(const std::string& bytes) {
  std::string ascii;
  for (char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80)
      ascii += c;
    else if (u >= 0xC0)
      ascii += 'x';
  }
  return ascii;
}

std::string Declared(std::string bytes, const std::string& encoding) {
  ReplaceAll(bytes, "encoding=\"UTF-8\"", "encoding=\"" + encoding + "\"");
  return bytes;
}

TEST(HostileImport, FilesThatReadOtherwiseElsewhereOrTooDeepAreRefused) {
  const std::string filing = ReadFile(DataPath("inna_12.xml"));
  ASSERT_NE(std::string::npos, filing.find("encoding=\"UTF-8\""));
  ASSERT_NE(std::string::npos, filing.find("\xC3\xB3"));  // the filing holds Polish letters (ó)
  std::string latin2 = filing;
  ReplaceAll(latin2, "\xC3\xB3", "\xF3");
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      // Every reader recursing once a level would run out of stack long before the end of these.
      {"30,000 levels in the header", Filing(Nested(30000)), kXmlTooDeepText},
      {"258 levels in the header", Filing(Nested(256)), kXmlTooDeepText},
      {"30,000 levels after the parts", Filing("", Nested(30000)), kXmlTooDeepText},
      // UTF-8 bytes that every other reader reads as other characters, or not at all.
      {"UTF-8 under US-ASCII", Declared(filing, "US-ASCII"), "deklaruje kodowanie us-ascii"},
      {"UTF-8 under ISO-8859-1", Declared(filing, "ISO-8859-1"), "deklaruje kodowanie iso-8859-1"},
      {"UTF-8 under UTF-16", Declared(filing, "UTF-16"), "deklaruje kodowanie utf-16"},
      // Another encoding, written as declared: only UTF-8 is taken, and the answer says so.
      {"ISO-8859-2 as declared", Declared(latin2, "ISO-8859-2"), "Importowane są tylko pliki w kodowaniu UTF-8."},
      {"UTF-16 with its mark", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12),
       "Importowane są tylko pliki w kodowaniu UTF-8."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file("wrogi.xml", c.bytes);
    _RecordsetPtr header = NewHeader(), elements = NewElements();
    const auto before = Snapshot(header);
    std::string error;
    bool asked = false;
    ImportHooks hooks;
    hooks.confirmInvalid = [&asked](const std::string&) { return asked = true; };
    EXPECT_EQ(ESF_E_IMPORT_FILE, ImportujPlik(file.path(), header, elements, hooks, &error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    EXPECT_FALSE(asked);
    EXPECT_EQ(before, Snapshot(header));
    EXPECT_EQ(0, elements->GetRecordCount());
  }
  // Declarations that read the bytes alike still import, and so does the deepest nesting libxml2 takes: an
  // element inside 256 open ones.
  for (const std::string& bytes : {Ascii(Declared(filing, "US-ASCII")), Filing(Nested(255))}) {
    TempFile file("dobry.xml", bytes);
    _RecordsetPtr header = NewHeader(), elements = NewElements();
    std::string error;
    ImportHooks hooks;
    hooks.confirmInvalid = [](const std::string&) { return false; };
    EXPECT_NE(ESF_E_IMPORT_FILE, ImportujPlik(file.path(), header, elements, hooks, &error)) << error;
  }
}

// The heap's live bytes and their peak, counted from every allocation and release, in each build: the resident
// size would count what the allocator keeps for later and not what an import held at once, and the address
// sanitizer's, which holds what is freed in its quarantine and pads each block, every byte an import ever took.
std::atomic<long long> heapLive{0}, heapPeak{0};

void Allocated(long long size) {
  const long long now = heapLive += size;
  for (long long peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
  }
}

}  // namespace

#if defined(ESF_ADDRESS_SANITIZER)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);

namespace {
void OnMalloc(const volatile void*, size_t size) { Allocated((long long)size); }
void OnFree(const volatile void* p) { heapLive -= (long long)__sanitizer_get_allocated_size(p); }

bool Counting() {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return hooked;
}
}  // namespace
#else
// Without the sanitizer the program's allocator is the C library's, each of its functions replaced by one that
// counts the block it hands out or takes back (by its usable size, known to both) and calls the library's own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
void* Counted(void* p) {
  if (p) Allocated((long long)malloc_usable_size(p));
  return p;
}
void* Aligned(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
bool Counting() { return true; }
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void* malloc(size_t size) noexcept { return Counted(__libc_malloc(size)); }
__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) noexcept {
  return Counted(__libc_calloc(n, size));
}
__attribute__((visibility("default"))) void free(void* p) noexcept {
  if (p) heapLive -= (long long)malloc_usable_size(p);
  __libc_free(p);
}
__attribute__((visibility("default"))) void* realloc(void* p, size_t size) noexcept {
  const long long before = p ? (long long)malloc_usable_size(p) : 0;
  void* moved = __libc_realloc(p, size);
  // A failed growth leaves the block as it was; a size of 0 frees it.
  if (moved || size == 0) {
    heapLive -= before;
    Counted(moved);
  }
  return moved;
}
__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) noexcept {
  return Aligned(alignment, size);
}
__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) noexcept {
  return Aligned(alignment, size);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = Aligned(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
__attribute__((visibility("default"))) void* valloc(size_t size) noexcept {
  return Aligned(size_t(getpagesize()), size);
}
__attribute__((visibility("default"))) void* pvalloc(size_t size) noexcept {
  const size_t page = size_t(getpagesize());
  return Aligned(page, (size + page - 1) / page * page);
}
}
#endif

namespace {

// The peak from here on is measured against the heap's live bytes now.
long long StartPeak() {
  EXPECT_TRUE(Counting());
  const long long start = heapLive.load();
  heapPeak = start;
  return start;
}
long PeakKiB(long long start) { return long((heapPeak.load() - start) / 1024); }

// What an import of the bytes answered, asked and cost: its time, and its peak memory over what the process
// held when it started.
struct Imported {
  HRESULT hr = E_FAIL;
  std::string error;
  std::vector<std::string> asked;
  bool changed = false;
  double seconds = 0, cpuSeconds = 0;  // the thread's processor time, which a loaded machine does not stretch
  long peakKiB = 0;
};

Imported Import(const std::string& bytes, bool answer = false) {
  TempFile file("zalew.xml", bytes);
  _RecordsetPtr header = NewHeader(), elements = NewElements();
  const auto before = Snapshot(header);
  Imported r;
  ImportHooks hooks;
  hooks.confirmInvalid = [&r, answer](const std::string& text) {
    r.asked.push_back(text);
    return answer;
  };
  const long long start = StartPeak();
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = esf_test::ThreadProcessorSeconds();
  r.hr = ImportujPlik(file.path(), header, elements, hooks, &r.error);
  r.cpuSeconds = esf_test::ThreadProcessorSeconds() - cpu0;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.peakKiB = PeakKiB(start);
  r.changed = Snapshot(header) != before || elements->GetRecordCount() != 0;
  return r;
}

// A million elements the schemas do not expect in the header, under either declaration a file may make: the
// header is read into a tree, which would hold them all, so the file is refused before any question,
// whatever the answer would be, in a small multiple of its size, not its tree's hundreds.
TEST(HostileImport, AFloodOfUnexpectedElementsIsAnsweredWithoutItsTree) {
  const std::string flood = Filing(Repeat("<a/>", 1000000));
  std::string valid = ReadFile(DataPath("inna_12.xml"));
  ReplaceAll(valid, "WmHFvMOzxYLEhyBnxJnFm2zEhSBqYcW6xYQ=", Repeat("QUJD", flood.size() / 4));
  const std::string floods[] = {Ascii(Declared(flood, "UTF-8")), Ascii(Declared(flood, "US-ASCII"))};
  // The schemas are read and kept by the first import: no measured one pays for that. The floods go first,
  // before a valid file's import leaves memory free for their use.
  ASSERT_EQ(S_OK, Import(ReadFile(DataPath("inna_12.xml"))).hr);
  const long fileKiB = long(flood.size() / 1024);
  RecordProperty("KiB: the flood's file", int(fileKiB));
  for (const std::string& bytes : floods) {
    const std::string encoding = XmlDeclaredEncoding(bytes);
    SCOPED_TRACE(encoding);
    const Imported refused = Import(bytes, true);
    EXPECT_EQ(ESF_E_IMPORT_FILE, refused.hr);
    EXPECT_TRUE(refused.asked.empty());
    EXPECT_FALSE(refused.changed);
    const std::string of = " of the flood's import under " + encoding;
    RecordProperty("KiB: peak" + of, int(refused.peakKiB));
    RecordProperty("ms" + of, int(refused.seconds * 1000));
    RecordProperty("ms of the processor" + of, int(refused.cpuSeconds * 1000));
    // Its tree took a hundred times the file and more, and seconds of the processor (ten and more with the
    // sanitizers).
    EXPECT_LT(refused.peakKiB, 4 * fileKiB);
    EXPECT_LT(refused.cpuSeconds, 4.0);
  }
  const Imported taken = Import(valid);
  ASSERT_EQ(S_OK, taken.hr);
  EXPECT_TRUE(taken.asked.empty());
  RecordProperty("KiB: peak of a valid file's import", int(taken.peakKiB));
  RecordProperty("ms: a valid file's import", int(taken.seconds * 1000));
}

// Files of any shape, imported (those the schemas refuse when the answer is yes) or refused in a few times
// their size besides what a valid filing's import takes: the header over and over, a flood of unknown
// elements under the root, a name of megabytes, a root attribute of megabytes.
TEST(HostileImport, AnyShapeIsImportedInAFewTimesItsSize) {
  const std::string filing = ReadFile(DataPath("inna_12.xml"));
  const size_t from = filing.find("<tns:Naglowek>"), to = filing.find("</tns:Naglowek>");
  ASSERT_NE(std::string::npos, to);
  const std::string header = filing.substr(from, to + std::strlen("</tns:Naglowek>") - from);
  std::string located = filing;
  ReplaceAll(located, "<tns:JednostkaInna ",
             "<tns:JednostkaInna xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
                 Repeat("urn:a urn:b ", 350000) + "\" ");
  std::string named = filing;
  ReplaceAll(named, "Żółta Łódź &amp; Syn Sp. z o.o.", std::string(4000000, 'N'));
  // The filing with text put in first inside the element of a part.
  const auto inPart = [&](const std::string& element, const std::string& text) {
    std::string bytes = filing;
    const size_t at = bytes.find("<" + element + ">");
    EXPECT_NE(std::string::npos, at) << element;
    return bytes.insert(at + element.size() + 2, text);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool asks;     // the schemas refuse it
    bool refused;  // too many elements for the tree: refused whatever the answer, without a question
    long times;    // the peak beside the file's size: a part stored is held as text, in UTF-16 and as written
  };
  const Case cases[] = {
      {"the header 10,000 times", Filing("", Repeat(header, 10000)), true, false, 4},
      {"a name of 4 MB", named, true, false, 4},
      {"a million unknown elements under the root", Filing("", Repeat("<a/>", 1000000)), true, false, 4},
      // Stored as written, as a valid part is: no tree.
      {"a million unknown elements in a part, without a prefix", inPart("tns:Bilans", Repeat("<a/>", 1000000)), true,
       false, 6},
      {"a million unknown elements in a part, with one", inPart("tns:RZiS", Repeat("<tns:a/>", 1000000)), true, false,
       6},
      // Parts the tree must read: text beside the elements, a namespace declared inside, the introduction.
      {"a million unknown elements in a part, text beside them", inPart("tns:Bilans", Repeat("<a/>x", 1000000)), true,
       true, 4},
      {"half a million unknown elements in a part, each declaring a namespace",
       inPart("tns:Bilans", Repeat("<a xmlns=''/>", 510000)), true, true, 4},
      {"a million unknown elements in the introduction",
       inPart("tns:WprowadzenieDoSprawozdaniaFinansowego", Repeat("<a/>", 1000000)), true, true, 4},
      {"a schema location of 4 MB", located, false, false, 4},
  };
  // The schemas are read and kept by the first import, which also tells what an import takes at all.
  ASSERT_EQ(S_OK, Import(filing).hr);
  const Imported valid = Import(filing);
  ASSERT_EQ(S_OK, valid.hr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long fileKiB = long(c.bytes.size() / 1024);
    for (const bool answer : {false, true}) {
      const Imported r = Import(c.bytes, answer);
      if (c.refused) {
        EXPECT_EQ(ESF_E_IMPORT_FILE, r.hr);
        EXPECT_TRUE(r.asked.empty());
        EXPECT_FALSE(r.changed);
      } else {
        EXPECT_EQ(answer || !c.asks ? S_OK : S_FALSE, r.hr);
        EXPECT_EQ(c.asks ? 1u : 0u, r.asked.size());
        EXPECT_EQ(answer || !c.asks, r.changed);
      }
      const std::string of = std::string(" of ") + c.name + (answer ? ", imported" : ", refused");
      RecordProperty("KiB: peak" + of, int(r.peakKiB));
      RecordProperty("ms of the processor" + of, int(r.cpuSeconds * 1000));
      // Before, the header's copies took 15 times the file (30 once imported), the flood 60 (160), the
      // attribute 19 and the name 4.5, and the flood seconds of the processor. The constant beside a valid
      // file's import is the room the schema check's reader takes ahead for a tag of megabytes, counted by
      // the sanitizer's heap though never touched.
      EXPECT_LT(r.peakKiB, c.times * fileKiB + valid.peakKiB + 1024);
      EXPECT_LT(r.cpuSeconds, 4.0);
    }
  }
}

// Every parser and schema check compares an element's each attribute with those before it: a start tag of
// more than any element of a statement carries is refused before any of them reads it, in a time that
// grows with the file, not with the square of its attributes. As many as may stand are the schemas' to judge.
TEST(HostileImport, AStartTagOfVeryManyAttributesIsRefusedBeforeItIsRead) {
  const std::string filing = ReadFile(DataPath("inna_12.xml"));
  const auto attributes = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "='>'";
    return text;
  };
  const auto on = [&](const std::string& element, size_t count) {
    std::string bytes = filing;
    const size_t at = bytes.find("<" + element);
    EXPECT_NE(std::string::npos, at) << element;
    return bytes.insert(at + element.size() + 1, attributes(count));
  };
  const struct {
    const char* name;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"60,000 on an element of the header", on("dtsf:OkresOd", 60000), true},
      {"60,000 on a part", on("tns:Bilans", 60000), true},
      {"400,000 on the root", on("tns:JednostkaInna", 400000), true},
      {"257 on the root", on("tns:JednostkaInna", 257), true},
      {"256 on a part", on("tns:Bilans", 256), false},
      {"300 written in a comment", Filing("", "<!-- <x" + attributes(300) + "/> -->"), false},
  };
  ASSERT_EQ(S_OK, Import(filing).hr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported r = Import(c.bytes, true);
    if (c.refused) {
      EXPECT_EQ(ESF_E_IMPORT_FILE, r.hr);
      EXPECT_NE(std::string::npos, r.error.find("nie jest przyjmowany: jeden z jego elementów ma więcej niż 256 "
                                                "atrybutów."))
          << r.error;
      EXPECT_TRUE(r.asked.empty());
      EXPECT_FALSE(r.changed);
      // Read whole, they took seconds (60,000) to minutes (400,000).
      EXPECT_LT(r.cpuSeconds, 2.0);
    } else {
      EXPECT_EQ(S_OK, r.hr) << r.error;
      EXPECT_TRUE(r.changed);
    }
  }
}

// A file the schemas refuse is asked about, or refused for a date of its header without a question, as the
// whole tree would have it, though only its head is read before the question.
TEST(HostileImport, AnInvalidFileIsAnsweredAsItsWholeTreeWouldHaveIt) {
  const std::string filing = ReadFile(DataPath("inna_12.xml"));
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string bytes = filing;
    ReplaceAll(bytes, from, to);
    EXPECT_NE(bytes, filing) << from;
    return bytes;
  };
  const std::string from = "<dtsf:OkresOd>2020-01-01</dtsf:OkresOd>";
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT hr;  // S_FALSE: asked about and declined
  };
  const Case cases[] = {
      {"elements before the dates", edited("<tns:Naglowek>", "<tns:Naglowek>" + Repeat("<a/>", 1000)), S_FALSE},
      {"a date that is no date among them",
       edited(from, Repeat("<a/>", 1000) + "<dtsf:OkresOd>pierwszy</dtsf:OkresOd>"), ESF_E_IMPORT_FILE},
      // Without its period a statement would be stored out of the list's reach.
      {"no date", edited(from, ""), ESF_E_IMPORT_FILE},
      {"a date with an element in it", edited(from, "<dtsf:OkresOd>2020-<a><b/></a>01-01</dtsf:OkresOd>"), S_FALSE},
      {"a date with text in an element in it", edited(from, "<dtsf:OkresOd>2020-01-01<a>x</a></dtsf:OkresOd>"),
       S_FALSE},
      {"a date of another namespace first", edited(from, "<x:OkresOd xmlns:x=\"urn:x\">nie</x:OkresOd>" + from),
       S_FALSE},
      {"a date that is no date after one of another namespace",
       edited(from, "<x:OkresOd xmlns:x=\"urn:x\">2020-01-01</x:OkresOd><dtsf:OkresOd>nie</dtsf:OkresOd>"),
       ESF_E_IMPORT_FILE},
      {"only a date of another namespace", edited(from, "<x:OkresOd xmlns:x=\"urn:x\">2020-01-01</x:OkresOd>"),
       ESF_E_IMPORT_FILE},
      {"a second code after the first",
       edited("</jin:WariantSprawozdania>", "</jin:WariantSprawozdania><jin:KodSprawozdania kodSystemowy=\"X\"/>"),
       S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported r = Import(c.bytes);
    EXPECT_EQ(c.hr, r.hr);
    EXPECT_EQ(c.hr == S_FALSE ? 1u : 0u, r.asked.size());
    EXPECT_FALSE(r.changed);
  }
}

}  // namespace
