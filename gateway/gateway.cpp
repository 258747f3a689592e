#include "gateway.h"

#include <malloc.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <new>
#include <vector>

#include "allocation_failures.h"
#include "connector/core/gateway_protocol.h"
#include "connector/core/package.h"
#include "connector/core/xml_signature.h"
#include "platform/base/scope_exit.h"
#include "platform/base/stop_flag.h"
#include "platform/base/text_util.h"
#include "platform/com/comdef.h"
#include "platform/msxml/start_tags.h"
#include "statement_forms.h"

namespace esf::gateway {
namespace {

using connector::GatewayAnswer;

Answer Reply(int status, const std::string& description, const std::string& reference = std::string(),
             const std::string& package = std::string(), const std::string& filed = std::string()) {
  GatewayAnswer a;
  a.code = status;
  a.description = description;
  a.reference = reference;
  a.package = package;
  a.filed = filed;
  return {status, connector::AnswerXml(a)};
}

std::string NowUtc() {
  const time_t t = time(nullptr);
  struct tm utc {};
  gmtime_r(&t, &utc);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// What one node of a parsed tree takes, its share of the allocator's overhead and its text included.
constexpr size_t kNodeBytes = 160;

}  // namespace

Answer Busy() { return Reply(503, "Bramka przyjmuje teraz inne paczki; spróbuj ponownie za chwilę."); }

// A check that could not be made (its memory, the schemas it needs) has judged nothing.
Answer ShortOfMemory() {
  return Reply(503, "Bramce zabrakło teraz pamięci na sprawdzenie wysyłki; spróbuj ponownie później.");
}

Answer Failed() { return Reply(500, "Bramka nie mogła obsłużyć żądania; spróbuj ponownie później."); }

size_t SignaturesAtMost(std::string_view statement) {
  // Each signature has one value: its start tag, under any prefix, counted without parsing.
  constexpr std::string_view kValue = "SignatureValue";
  size_t count = 0;
  for (size_t at = statement.find(kValue); at != std::string_view::npos && count < connector::kMaxSignatures;
       at = statement.find(kValue, at + kValue.size())) {
    size_t start = at;
    while (start > 0 && statement[start - 1] != '<' && statement[start - 1] != '/' &&
           !std::isspace(static_cast<unsigned char>(statement[start - 1])) && at - start < 64)
      --start;
    if (start > 0 && statement[start - 1] == '<' && (start == at || statement[at - 1] == ':')) ++count;
  }
  return std::max<size_t>(count, 1);
}

size_t CheckMemoryAtMost(const std::string& statement) {
  // A node for each element, comment or instruction (each starts with '<' and no '/'), for each text after
  // markup, and two for each attribute (each needs a '='): text in comments or sections only adds to it.
  size_t nodes = 1;
  const size_t size = statement.size();
  for (size_t i = 0; i < size; ++i) {
    const char c = statement[i];
    if (c == '<')
      nodes += i + 1 < size && statement[i + 1] != '/';
    else if (c == '>')
      nodes += i + 1 < size && statement[i + 1] != '<';
    else if (c == '=')
      nodes += 2;
  }
  // The signed statement's tree, and its text as it came and as it was canonicalised to be digested.
  return nodes * kNodeBytes + 2 * size;
}

bool Gateway::Reserve(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (reserved_ + bytes > kChecksMemory) return false;
  reserved_ += bytes;
  return true;
}

void Gateway::Release(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  reserved_ -= bytes;
}

Answer Gateway::Receive(const std::string& zip, const std::atomic<bool>* late,
                        const std::function<void(size_t)>& digests) {
  const StopFlagScope stop(late);
  const size_t failedBefore = AllocationFailuresOnThisThread();
  Answer answer;
  bool outOfMemory = false;
  try {
    answer = Check(zip, late, digests);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // What a check left freed is given back, so that one large or refused filing does not keep its peak.
  (void)malloc_trim(0);  // only gives pages back: its answer says whether any were
  // A check stopped at its deadline says only that: whatever else it found came from work cut short.
  if (late && *late && answer.status != 200 && answer.status != 201)
    return Reply(503, "Bramka nie zdążyła sprawdzić wysyłki; spróbuj ponownie później.");
  // So does one that ran out of memory: the filing was not judged, whatever the check went on to say.
  if (outOfMemory || (AllocationFailuresOnThisThread() != failedBefore && answer.status != 200 && answer.status != 201))
    return ShortOfMemory();
  return answer;
}

Answer Gateway::Check(const std::string& zip, const std::atomic<bool>* late,
                      const std::function<void(size_t)>& digests) {
  if (options_.refuse) return Reply(403, "Bramka nie przyjmuje wysyłek.");
  connector::Package package;
  std::string error;
  // The attachments only need to match their digests: their bytes are not kept.
  if (!connector::ReadPackage(zip, &package, &error, false)) return Reply(400, error);
  // Each signature digests the statement once.
  if (digests) digests(package.statement.size() * SignaturesAtMost(package.statement));
  // Taken as the module imports a statement: UTF-8, read so whatever its declaration names.
  if (!_com_util::IsUtf8(package.statement.data(), package.statement.size()) || !XmlReadsAsUtf8(package.statement))
    return Reply(422,
                 "e-Sprawozdanie nie jest tekstem w kodowaniu UTF-8. Przyjmowane są tylko pliki w kodowaniu UTF-8.");
  // What the bytes become is counted before they become it.
  const size_t memory = CheckMemoryAtMost(package.statement);
  if (memory > kCheckMemory)
    return Reply(413,
                 "e-Sprawozdanie ma zbyt wiele elementów: jego sprawdzenie zajęłoby więcej pamięci, niż "
                 "bramka przeznacza na jedną wysyłkę.");
  if (!Reserve(memory)) return Busy();
  const ScopeExit release([this, memory] { Release(memory); });
  // A start tag of very many attributes costs any parser, the schemas' too, the square of their number.
  if (esf_msxml::HasCrowdedStartTag(package.statement))
    return Reply(422, esf_msxml::CrowdedStartTagError("Plik e-Sprawozdania"));
  // Checked against the published forms as it is read, its signatures left out, before any tree of it is
  // built: a statement of a million elements costs no more than its bytes. Only a statement of a published
  // form is filed, under the form code of what was validated: the statement less its signatures.
  Filing filing;
  bool unchecked = false;
  if (!CheckPublishedForm(package.statement, &filing.formCode, &error, true, &unchecked))
    return unchecked ? ShortOfMemory() : Reply(422, error);
  std::vector<connector::SignatureDetails> signatures;
  connector::SignerTrust trust;
  trust.authoritiesFile = options_.signerAuthorities;
  trust.required = true;
  // The office judges a signer when the filing arrives, whatever time the signature states.
  trust.validNow = true;
  if (!connector::VerifySignedXml(package.statement, trust, &signatures, &error)) return Reply(422, error);
  // The digest is how a package sent twice is known: none, no filing.
  filing.digest = connector::Sha256Hex(package.statement);
  if (filing.digest.empty()) return Reply(500, "Bramka nie może obliczyć skrótu wysyłki.");
  filing.received = NowUtc();
  filing.package = package.manifestDigest;
  unsigned char random[8];
  if (RAND_bytes(random, sizeof random) != 1) return Reply(500, "Bramka nie może nadać numeru referencyjnego.");
  static const char kHex[] = "0123456789abcdef";
  std::lock_guard<std::mutex> lock(mutex_);
  // A sender told to come back later files the package then; a filing it never heard of now would be lost.
  if (late && *late) return Reply(503, "Bramka nie zdążyła sprawdzić wysyłki; spróbuj ponownie później.");
  // The same statement again (its sender died before it heard the answer): the filing it made.
  if (auto known = byDigest_.find(filing.digest); known != byDigest_.end()) {
    const Filing& before = filings_[known->second];
    return Reply(200, "Wysyłka została już przyjęta.", known->second, before.package, before.received);
  }
  std::string reference = std::to_string(++serial_) + "-";
  for (unsigned char c : random) reference += {kHex[c >> 4], kHex[c & 15]};
  filings_[reference] = filing;
  byDigest_[filing.digest] = reference;
  return Reply(201, "Przyjęto e-Sprawozdanie.", reference);
}

Answer Gateway::Receipt(const std::string& reference) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = filings_.find(reference);
  if (it == filings_.end()) return Reply(404, "Nieznany numer referencyjny.");
  Filing& filing = it->second;
  if (options_.receiptStatus) return Reply(options_.receiptStatus, "Odmowa wydania poświadczenia odbioru.");
  if (filing.receiptRequests++ < options_.receiptDelay) return Reply(202, "Wysyłka jest w trakcie przetwarzania.");
  const std::string named = options_.receiptReference.empty() ? reference : options_.receiptReference;
  return {200, connector::ReceiptXml(named, filing.formCode, filing.received, filing.digest)};
}

Answer Gateway::Status(const std::string& digest) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byDigest_.find(digest);
  if (it == byDigest_.end()) return Reply(404, "Nieznana wysyłka.");
  // Which package was filed, and when, as a statement filed before is answered: a sender that lost the answer
  // keeps as its archive only the package that was filed.
  const Filing& filing = filings_[it->second];
  return Reply(200, "Wysyłka została przyjęta.", it->second, filing.package, filing.received);
}

}  // namespace esf::gateway
