#include "agent/rpc_wire.h"

namespace norvanta::agent {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<RpcRequestBytes> build_rpc_request(std::string_view method, const Json& params, std::string_view token) {
    if (token.find_first_of("\r\n") != std::string_view::npos)
        return fail("agentd_request_encode_failed:the service token contains a line break");
    RpcRequestBytes request;
    try {
        Json body = Json::object();
        body["method"] = std::string(method);
        body["params"] = params;
        request.body = body.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
        return fail("agentd_request_encode_failed:" + reader_message(e));
    }
    request.header =
        "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
        "X-Norvanta-Token: " +
        std::string(token) + "\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n\r\n";
    return request;
}

Result<Json> interpret_rpc_reply(std::string_view reply) {
    auto blank = reply.find("\r\n\r\n");
    if (reply.size() < 4 || blank == std::string_view::npos) return fail("agentd_invalid_http_response");
    std::string_view body = reply.substr(blank + 4);
    auto parsed = read_peer_json(body);
    if (!parsed) return fail("agentd_invalid_json_response:" + parsed.failure().message);
    Json& value = *parsed;
    if (value.is_object()) {
        auto ok = value.find("ok");
        if (ok != value.end() && ok->is_boolean() && !ok->get<bool>()) {
            auto error = value.find("error");
            if (error != value.end() && error->is_string()) return fail(error->get<std::string>());
            return fail("agentd_rpc_failed");
        }
        auto result = value.find("result");
        if (result != value.end()) return Json(std::move(*result));
    }
    return fail("agentd_missing_result");
}

bool is_transport_error(std::string_view error) {
    return starts_with(error, "agentd_connect_failed:") || starts_with(error, "agentd_request_write_failed:") ||
           starts_with(error, "agentd_request_read_failed:") || starts_with(error, "agentd_invalid_json_response:") ||
           error == "agentd_invalid_http_response" || error == "agentd_missing_result";
}

}  // namespace norvanta::agent
