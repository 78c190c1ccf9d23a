// The generic record decoder: any JSON input decodes or fails with a message; what decodes
// encodes to JSON that decodes to the same record again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "agent/records/capability.h"
#include "agent/records/execution.h"
#include "agent/records/history.h"
#include "agent/records/mcp_catalog.h"
#include "agent/records/process.h"
#include "agent/records/status.h"
#include "agent/records/watch.h"
#include "core/decode.h"

namespace {

using norvanta::Json;

// The encoded texts are compared, not the input with its encoding: decoding may drop or normalise
// parts of the input, but a record's own encoding has to come back unchanged.
template <class T>
void round_trip(const Json& value) {
    auto decoded = norvanta::decode::decode_value<T>(value);
    if (!decoded) {
        if (decoded.error().empty()) std::abort();
        return;
    }
    const std::string text = norvanta::decode::encode_text(decoded.value());
    // With exceptions turned off, text that does not parse comes back as a discarded value.
    Json again = Json::parse(text, nullptr, false);
    if (again.is_discarded()) std::abort();
    auto second = norvanta::decode::decode_value<T>(again);
    if (!second || norvanta::decode::encode_text(second.value()) != text) std::abort();
}

}  // namespace

// Each input is tried as every record type below, whatever its shape. A type that refuses it with
// a message just returns, so the next one still gets its turn; input that is not JSON ends the run
// at once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return 0;
    using namespace norvanta::agent;
    round_trip<LocalManagedProcess>(value);
    round_trip<LocalProcessOutputSlice>(value);
    round_trip<LocalCommandExecutionResult>(value);
    round_trip<LocalCapabilitySummary>(value);
    round_trip<std::vector<LocalCapabilitySummary>>(value);
    round_trip<LocalRunHistoryItem>(value);
    round_trip<LocalApproval>(value);
    round_trip<LocalMcpCatalog>(value);
    round_trip<LocalAgentStatus>(value);
    round_trip<LocalFileWatch>(value);
    round_trip<std::vector<LocalFileWatchEvent>>(value);
    return 0;
}
