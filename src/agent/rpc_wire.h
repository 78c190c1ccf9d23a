// The bytes of the agent-service protocol: the health probe, one RPC request, and the
// rules that turn a reply into a result or an error text. No I/O here.
#pragma once

#include <string>
#include <string_view>

#include "core/json_text.h"
#include "core/peer_json.h"
#include "core/result.h"

namespace norvanta::agent {

inline constexpr std::string_view kHealthRequest =
    "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

struct RpcRequestBytes {
    std::string header;
    std::string body;
};

// The header and the body of one request: {"method":..,"params":..} written compactly with
// sorted keys. A token holding CR or LF is refused (it would inject header lines).
Result<RpcRequestBytes> build_rpc_request(std::string_view method, const Json& params, std::string_view token);

// The whole reply as read until the peer closed: the body after the first blank line must be
// one JSON value; "ok": false gives the service's error (else "agentd_rpc_failed"); otherwise
// the member "result" (null included), else "agentd_missing_result".
Result<Json> interpret_rpc_reply(std::string_view reply);

// True for the errors that mean the request may not have reached the service.
bool is_transport_error(std::string_view error);

}  // namespace norvanta::agent
