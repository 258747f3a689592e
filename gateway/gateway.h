// The loopback gateway: takes packages, checks their signatures, hands out reference numbers and
// later the receipts. Its behaviour can be bent for tests (refusals, receipts not ready, error codes).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace esf::gateway {

struct Options {
  std::string signerAuthorities;  // PEM: only signers whose certificates chain to these are taken
  bool refuse = false;            // every package is refused with 403
  int receiptDelay = 0;           // the first N receipt requests of a number answer 202 (not ready)
  int receiptStatus = 0;          // receipt requests answer this code instead (e.g. 404, 422)
  std::string receiptReference;   // receipts name this number instead of the one asked for
};

struct Answer {
  int status = 0;
  std::string body;  // XML
};

// The answer to a package that cannot be taken now, while others are held (503).
Answer Busy();

// The answer to a request the gateway ran short of memory for (503): nothing was judged.
Answer ShortOfMemory();

// The answer to a request the gateway failed to serve for a fault of its own (500).
Answer Failed();

// What checking a statement may take of memory, by what its bytes become (its text held, copied and
// canonicalised, and the trees of its nodes): one check, and all that run at once.
constexpr size_t kCheckMemory = size_t(1) << 30;
constexpr size_t kChecksMemory = size_t(2) << 30;

// How many signatures the statement may hold, counted from its bytes before anything is built: at least
// one, and no more than a statement is checked with.
size_t SignaturesAtMost(std::string_view statement);

// The most memory checking the statement can take, counted from its bytes before anything is built.
size_t CheckMemoryAtMost(const std::string& statement);

class Gateway {
 public:
  explicit Gateway(Options options) : options_(std::move(options)) {}
  // late (when given) is set at the check's deadline: the check stops, the package is not filed and the
  // answer is 503. digests (when given) is told how many bytes the check digests once the statement is out
  // of its package, so that its deadline may grow by them.
  Answer Receive(const std::string& package, const std::atomic<bool>* late = nullptr,
                 const std::function<void(size_t)>& digests = {});
  Answer Receipt(const std::string& reference);
  // The reference number of the package of that digest with the digest of the package it was filed with and
  // when (200), or 404 when none was taken.
  Answer Status(const std::string& digest);

 private:
  struct Filing {
    std::string formCode;
    std::string digest;
    std::string received;
    std::string package;  // the manifest digest of the package it was filed with
    int receiptRequests = 0;
  };
  Answer Check(const std::string& zip, const std::atomic<bool>* late, const std::function<void(size_t)>& digests);
  // Takes the memory for a check from what all checks may hold at once; false when it is not free now.
  bool Reserve(size_t bytes);
  void Release(size_t bytes);

  Options options_;
  std::mutex mutex_;
  size_t reserved_ = 0;  // memory of the checks running
  std::map<std::string, Filing> filings_;
  std::map<std::string, std::string> byDigest_;  // a statement is filed once: its digest -> its reference
  unsigned serial_ = 0;
};

}  // namespace esf::gateway
