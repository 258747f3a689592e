// esf-gateway: the loopback gateway. Listens on 127.0.0.1 only, over TLS; prints its address on the
// first line of its output once it accepts connections, and runs until it is stopped.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "allocation_failures.h"
#include "connector/core/gateway_protocol.h"
#include "connector/core/key_pairs.h"
#include "connector/core/package.h"
#include "connector/core/xml_signature.h"
#include "gateway.h"
#include "platform/base/parse_number.h"
#include "platform/base/scope_exit.h"
#include "platform/base/terminal_text.h"
#include "server.h"

namespace {

const char kUsage[] =
    "usage: esf-gateway --cert FILE --key FILE --signer-ca FILE [--port N] [--refuse]\n"
    "                   [--receipt-delay N] [--receipt-status CODE] [--receipt-reference NUMBER]\n"
    "                   [--header-timeout MS] [--request-timeout MS] [--body-budget MIB]\n"
    "  --cert, --key           the server's certificate and key (PEM)\n"
    "  --signer-ca FILE        the authorities whose signers are trusted (PEM); others are refused\n"
    "  --port N                the port on 127.0.0.1 (default 0: any free one)\n"
    "  --refuse                refuse every package (403)\n"
    "  --receipt-delay N       the first N receipt requests of a number answer 202 (not ready)\n"
    "  --receipt-status CODE   every receipt request answers CODE\n"
    "  --receipt-reference X   receipts name the number X\n"
    "  --header-timeout MS     a client's handshake and headers must come within MS milliseconds\n"
    "                          of its connection (default 10000); its body, after as long again, at\n"
    "                          256 KiB a second\n"
    "  --request-timeout MS    a package is checked within MS milliseconds (default 30000), 3 s more\n"
    "                          for each MiB of it and 1 s more for each MiB its statement's\n"
    "                          signatures digest, else its check stops and it is answered 503 and\n"
    "                          not filed\n"
    "  --body-budget MIB       body bytes held at once over all clients, counted as they come\n"
    "                          (default: the largest package, 512)\n";

bool Number(const char* text, int* value) { return ParseWholeNumber<int>(text, 0, 65535, value); }

// Why a port of 127.0.0.1 cannot be bound, in the system's words: the server library keeps its reason
// to itself, so the bind it tried is tried once more.
std::string BindFailure(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  if (probe < 0) return std::strerror(errno);
  const int yes = 1;
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string why;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    why = std::string(std::strerror(errno)) + (errno == EADDRINUSE ? " (another program listens there; --port 0 "
                                                                     "takes any free port)"
                                                                   : "");
  else if (listen(probe, 1) != 0)
    why = std::strerror(errno);
  close(probe);
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  // Before libxml2 or OpenSSL allocates anything: a check that ran out of memory is then told by its count.
  if (!esf::gateway::CountAllocationFailures())
    std::cerr << "esf-gateway: allocations cannot be counted; a check short of memory may be answered as wrong\n";
  // What a file name, a file or OpenSSL says reaches the error output as text, never acting on the terminal.
  std::ostream terminal(std::cerr.rdbuf());
  TerminalSafeStream safe(terminal);
  std::cerr.rdbuf(safe.rdbuf());
  const ScopeExit restore([&] { std::cerr.rdbuf(terminal.rdbuf()); });
  esf::gateway::Options options;
  esf::gateway::LimitSettings limits;
  std::string cert, key;
  int port = 0, headerMs = 0, requestMs = 30000, bodyMiB = 0;
  // What is wrong with the command line is named in one line before the usage.
  const auto usage = [](const std::string& what) {
    std::cerr << "esf-gateway: " << what << "\n" << kUsage;
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const bool numbered = a == "--port" || a == "--receipt-delay" || a == "--receipt-status" ||
                          a == "--header-timeout" || a == "--request-timeout" || a == "--body-budget";
    if ((a == "--cert" || a == "--key" || a == "--signer-ca" || a == "--receipt-reference" || numbered) && !hasValue)
      return usage(a + " needs a value");
    if (a == "--cert")
      cert = argv[++i];
    else if (a == "--key")
      key = argv[++i];
    else if (a == "--signer-ca")
      options.signerAuthorities = argv[++i];
    else if (a == "--port" && Number(argv[i + 1], &port))
      ++i;
    else if (a == "--refuse")
      options.refuse = true;
    else if (a == "--receipt-delay" && Number(argv[i + 1], &options.receiptDelay))
      ++i;
    else if (a == "--receipt-status" && Number(argv[i + 1], &options.receiptStatus))
      ++i;
    else if (a == "--receipt-reference" && esf::connector::IsReferenceNumber(argv[i + 1]))
      options.receiptReference = argv[++i];
    else if (a == "--receipt-reference")
      return usage("--receipt-reference " + std::string(argv[i + 1]) + ": no reference number");
    else if (a == "--header-timeout" && Number(argv[i + 1], &headerMs) && headerMs > 0)
      ++i;
    else if (a == "--request-timeout" && Number(argv[i + 1], &requestMs) && requestMs > 0)
      ++i;
    else if (a == "--body-budget" && Number(argv[i + 1], &bodyMiB) && bodyMiB > 0)
      ++i;
    else if (numbered)
      return usage(a + " " + argv[i + 1] + ": expected a number " +
                   (a == "--port" || a == "--receipt-delay" || a == "--receipt-status" ? "0" : "1") + " to 65535");
    else
      return usage("unknown option " + a);
  }
  for (const auto& [given, option] : {std::pair<const std::string*, const char*>{&cert, "--cert FILE"},
                                      {&key, "--key FILE"},
                                      {&options.signerAuthorities, "--signer-ca FILE"}})
    if (given->empty()) return usage(std::string(option) + " is missing");
  // OpenSSL's reason for a file it cannot open does not say which file.
  for (const auto& [file, what] : {std::pair<const std::string*, const char*>{&cert, "certificate"}, {&key, "key"}})
    if (std::FILE* f = std::fopen(file->c_str(), "rb"))
      std::fclose(f);
    else {
      std::cerr << "esf-gateway: the " << what << " " << *file << " cannot be read: " << std::strerror(errno) << "\n";
      return 1;
    }
  std::string error;
  if (!esf::connector::CheckSignerAuthorities(options.signerAuthorities, &error)) {
    const std::string detail = esf::connector::TakeXmlSecFailure();
    std::cerr << "esf-gateway: " << error << (detail.empty() ? "" : " (" + detail + ")") << "\n";
    return 1;
  }
  // A client gone mid-answer is that connection's failure, not the process's end.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails as on a full disk and is answered as one, not by the end of the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (headerMs) limits.headers = std::chrono::milliseconds(headerMs);
  limits.check = std::chrono::milliseconds(requestMs);
  limits.bodyBudget = size_t(bodyMiB) << 20;
  // What loading the authorities left in OpenSSL's queue would be read as the certificate's reason.
  ERR_clear_error();
  esf::gateway::LimitedServer server(cert.c_str(), key.c_str(), limits);
  if (!server.is_valid()) {
    const std::string reason = esf::connector::OpenSslLibraryText();
    std::cerr << "esf-gateway: the certificate or key cannot be used" << (reason.empty() ? "" : ": " + reason) << "\n";
    return 1;
  }
  esf::gateway::Gateway gateway(options);
  const auto answer = [](httplib::Response& response, const esf::gateway::Answer& answer) {
    response.status = answer.status;
    if (answer.status == 503) response.set_header("Retry-After", "5");
    response.set_content(answer.body, "application/xml");
  };
  // Reading a request or its body can run short of memory too: that is the gateway's state, not a verdict, and
  // no library's words go out in its place.
  server.set_exception_handler([&](const httplib::Request&, httplib::Response& response, std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      answer(response, esf::gateway::ShortOfMemory());
    } catch (...) {
      answer(response, esf::gateway::Failed());
    }
  });
  server.Post(esf::connector::kSendPath,
              [&](const httplib::Request&, httplib::Response& response, const httplib::ContentReader& read) {
                std::string body;
                bool busy = false;
                if (!esf::gateway::LimitedServer::ReadBody(read, &body, &busy)) {
                  if (busy) answer(response, esf::gateway::Busy());
                  return;
                }
                answer(response, esf::gateway::LimitedServer::RunCheck(body.size(), [&](const std::atomic<bool>& stop) {
                         return gateway.Receive(body, &stop, &esf::gateway::LimitedServer::CheckDigests);
                       }));
              });
  server.Get(std::string(esf::connector::kReceiptPath) + "([A-Za-z0-9-]{1,64})",
             [&](const httplib::Request& request, httplib::Response& response) {
               answer(response, gateway.Receipt(request.matches[1]));
             });
  server.Get(std::string(esf::connector::kStatusPath) + "([0-9a-f]{64})",
             [&](const httplib::Request& request, httplib::Response& response) {
               answer(response, gateway.Status(request.matches[1]));
             });
  const int bound = port ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
  if (bound <= 0) {
    const std::string why = port ? BindFailure(port) : std::string();
    std::cerr << "esf-gateway: cannot listen on 127.0.0.1" << (port ? ":" + std::to_string(port) : "")
              << (why.empty() ? "" : ": " + why) << "\n";
    return 1;
  }
  std::printf("https://127.0.0.1:%d/\n", bound);
  std::fflush(stdout);
  return server.Serve() ? 0 : 1;
}
