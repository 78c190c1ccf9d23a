// A TLS origin of a test's own behind a forward proxy on loopback (tls_origin_behind_proxy.mjs):
// a certificate authority made with openssl, the development host's certificate signed by it, and
// the node process that serves both. The program reaches the origin with https_proxy set to
// `proxy_url()` and SSL_CERT_FILE to `ca_file()`; the origin refuses every peer but the proxy.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "core/json_text.h"

namespace e2e {

inline constexpr const char* kTlsHost = "api-dev.orrinvale.com";

class TlsOriginBehindProxy {
public:
    TlsOriginBehindProxy();
    ~TlsOriginBehindProxy();
    TlsOriginBehindProxy(const TlsOriginBehindProxy&) = delete;
    TlsOriginBehindProxy& operator=(const TlsOriginBehindProxy&) = delete;

    // Makes the certificates and starts both; `delay_ms`: how long the proxy holds every piece it
    // passes on, each way (a distant server). False when any step failed.
    bool start(int delay_ms = 0);
    std::string proxy_url() const;
    std::string ca_file() const;
    // What the origin counted: connections (TLS), requests, refused (peers), tunnels.
    Json counts() const;

private:
    QTemporaryDir folder_;
    QProcess process_;
    int proxy_port_ = 0;
};

}  // namespace e2e
