// Helpers of the connector's tests: the connector registered and loaded as a host loads it, its
// settings, a log sink that keeps what it was told, and the loopback gateway as a child process.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "connector/interfaces/esf_connector.h"
#include "platform/atl/atlcom.h"
#include "platform/com/comdef.h"
#include "platform/com/registry.h"
#include "platform/com/runtime.h"
#include "platform/mfc/ui_driver.h"
#include "tests/connector/test_pki.h"
#include "tests/platform/com/test_util.h"

namespace connector_test {

inline void SetSetting(const wchar_t* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kEsfConnectorSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetString(key, name, _com_util::FromUtf8(value));
  RegCloseKey(key);
}

// The log sink of the caller: every line and operation it was given.
class LogSink : public CComObjectRootEx<CComSingleThreadModel>, public IJpkConnectorLog {
 public:
  BEGIN_COM_MAP(LogSink)
  COM_INTERFACE_ENTRY(IJpkConnectorLog)
  END_COM_MAP()
  [[nodiscard]] HRESULT WriteLog(BSTR text) override {
    lines.push_back(_com_util::ToUtf8(text, SysStringLen(text)));
    return S_OK;
  }
  [[nodiscard]] HRESULT ShowOperation(BSTR text) override {
    operations.push_back(_com_util::ToUtf8(text, SysStringLen(text)));
    return S_OK;
  }
  [[nodiscard]] HRESULT BeginProgress(long) override { return S_OK; }
  [[nodiscard]] HRESULT SetProgress(long position) override {
    progress.push_back(position);
    return S_OK;
  }
  std::string Last() const { return lines.empty() ? "" : lines.back(); }
  std::vector<std::string> lines, operations;
  std::vector<long> progress;
};

// The loopback gateway on a free port of 127.0.0.1, until the object goes.
class GatewayProcess {
 public:
  explicit GatewayProcess(std::vector<std::string> options = {}) {
    const TestPki& pki = Pki();
    std::vector<std::string> args = {
        ESF_BIN_DIR "/esf-gateway", "--cert", pki.serverCert, "--key", pki.serverKey, "--signer-ca", pki.caFile};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The gateway goes with the test program, also when the program dies without stopping it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      dup2(out[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
      pid_ = 0;
      close(out[0]);
      return;
    }
    // The first line is the address, written once the gateway accepts connections.
    FILE* f = fdopen(out[0], "r");
    char line[256];
    if (f && std::fgets(line, sizeof line, f)) {
      url = line;
      while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    }
    if (f) std::fclose(f);
  }
  ~GatewayProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  GatewayProcess(const GatewayProcess&) = delete;
  GatewayProcess& operator=(const GatewayProcess&) = delete;

  std::string url;  // "https://127.0.0.1:PORT/"; empty when it did not start

  // A field of the gateway's memory in KiB ("VmRSS:" now, "VmHWM:" at the peak so far); 0 when unread.
  long MemoryKiB(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return 0;
  }
  pid_t pid() const { return pid_; }

  // The processor time the gateway has spent so far, user and system, in seconds; 0 when unread.
  // Unlike the time on the clock it does not grow while the machine is busy with others.
  double ProcessorSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may itself hold spaces, start after its closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) user = std::stoull(field);
      if (i == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = 0;
};

// A gateway whose memory is its own: the address sanitizer keeps no freed memory back from reuse in it.
inline std::unique_ptr<GatewayProcess> GatewayOwningItsMemory(std::vector<std::string> options = {}) {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string saved = given ? given : "";
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
  auto gateway = std::make_unique<GatewayProcess>(std::move(options));
  if (given)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  return gateway;
}

// Each test: an empty registry with the connector registered in it, the certificate folder set, a
// scripted UI driver and a folder of its own for files.
class ConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryUseMemory();
    void* module = nullptr;
    std::string error;
    ASSERT_EQ(CoLoadServerModule(ESF_LIB_DIR "/libconnector.so", &module, &error), S_OK) << error;
    auto registerServer = reinterpret_cast<HRESULT (*)()>(CoGetServerProc(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    SetSetting(L"CertificateFolder", Pki().keyFolder);
    SetSetting(L"CaFile", Pki().caFile);
    SetSetting(L"SignerCaFile", Pki().caFile);
    EXPECT_EQ(S_OK, CComObject<LogSink>::CreateInstance(&log));
    log->AddRef();
  }
  void TearDown() override {
    if (log) log->Release();
    RegistryUseMemory();
  }

  // A new connector with the log sink set.
  CComPtr<IEsfConnector> Connector() {
    CComPtr<IEsfConnector> c;
    EXPECT_EQ(
        CoCreateInstance(CLSID_CoEsfConnector, nullptr, CLSCTX_ALL, IID_IEsfConnector, reinterpret_cast<void**>(&c)),
        S_OK);
    if (c) {
      EXPECT_EQ(OleRun(c), S_OK);
      EXPECT_EQ(S_OK, c->SetLog(log));
    }
    return c;
  }

  // A copy of a statement fixture in the test's folder.
  std::string Statement(const char* fixture, const char* name) {
    const std::string path = folder + "/" + name;
    std::filesystem::copy_file(std::string(ESF_TEST_DATA) + "/data/" + fixture, path);
    return path;
  }

  // Signs the file with the certificate (PIN given, so nothing is asked).
  HRESULT Sign(const std::string& path, const std::string& thumbprint, const char* pin) {
    CComPtr<IEsfConnector> c = Connector();
    CComBSTR id(_com_util::FromUtf8(thumbprint).c_str());
    CComBSTR secret(pin ? _com_util::FromUtf8(pin).c_str() : nullptr);
    EXPECT_EQ(S_OK, c->SetCertificate(id, pin ? BSTR(secret) : nullptr));
    return c->SignFile(CComBSTR(_com_util::FromUtf8(path).c_str()));
  }

  HRESULT Validate(const std::string& signedPath, const std::string& unsignedPath) {
    return Connector()->ValidateSigned(CComBSTR(_com_util::FromUtf8(signedPath).c_str()),
                                       CComBSTR(_com_util::FromUtf8(unsignedPath).c_str()));
  }

  CComObject<LogSink>* log = nullptr;
  CScriptedUiDriver ui;
  CUiDriverScope uiScope{&ui};
  ScratchDir scratch;
  const std::string folder = scratch.path();
};

inline BSTR Wide(const std::string& text) { return SysAllocString(_com_util::FromUtf8(text).c_str()); }

}  // namespace connector_test
