// The agent service's records: decode rules with the reader's messages, encoding for the page.
#include <gtest/gtest.h>

#include "agent/records/capability.h"
#include "agent/records/execution.h"
#include "agent/records/history.h"
#include "agent/records/mcp_catalog.h"
#include "agent/records/process.h"
#include "agent/records/status.h"
#include "agent/records/watch.h"

using namespace norvanta;
using namespace norvanta::agent;

namespace {

// Decodes the text as T and encodes the result again, or returns the decoder's message behind
// "error:". One string comparison therefore covers both outcomes, and an unexpected failure shows
// its reason in the test output. The text goes through Json::parse first, so it must be
// well-formed JSON; what is tested here is how parsed values map to records.
template <class T>
std::string roundtrip(const std::string& json) {
    auto decoded = decode::decode_value<T>(Json::parse(json));
    return decoded ? decode::encode_text(*decoded) : "error:" + decoded.error();
}

// Builds a JSON array that repeats one element, with a comma before each element but the first:
// array_of(3, "null") gives [null,null,null], and a count of 0 gives []. The element is pasted in
// unquoted, so a string element must bring its own quotes.
std::string array_of(std::size_t count, const std::string& element) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + element;
    return out + "]";
}

// A process without the members that may be absent, such as pid, cwd and exit_code; the full
// encoding further down shows them as null. The text must end in its closing brace, because
// process_with removes the last character, and must keep discarded_bytes written exactly so,
// because a later check cuts it out by its text.
const char* kProcess =
    R"({"id":"p1","run_kind":"command","summary":"s","command":"ls","args":[],"status":"running",)"
    R"("started_at":"t","stdout":"","stderr":"","combined_output":"","stdout_bytes":0,"stderr_bytes":0,)"
    R"("combined_bytes":0,"timed_out":false,"output_truncated":false,"discarded_bytes":0})";

// Adds members to kProcess by dropping its closing brace, appending a comma and the given text,
// and closing the object again. The members come without a leading comma and must not be empty, or
// a trailing comma would make the JSON invalid.
std::string process_with(const std::string& members) {
    std::string base = kProcess;
    base.pop_back();
    return base + "," + members + "}";
}

// Covers the number ranges, required and optional members, nested records and the array form of
// the status record. In the object form the first missing member is named, in the order of the
// encoding: with state_dir alone the message names platform.
TEST(StatusRecords, DecodeRules) {
    // Left open on purpose: it ends in a comma and lacks the closing brace, so each case must add
    // at least one member and close it. A repeated member takes its later value, which is how a
    // case overrides a good one: daemon_port 65535, the largest u16, is followed by 65536 and the
    // latter is refused. The unknown member extra is accepted and does not reappear in the
    // encoding.
    const std::string status =
        R"({"platform":"linux","state_dir":"/h","skills_dir":"/h/skills","mcp_config_path":"/h/mcp.json",)"
        R"("skill_count":0,"mcp_server_count":1,"daemon_port":65535,"daemon_running":true,"ws_connected":false,)"
        R"("approval_count":2,"capability_profile":"student","enabled_capability_packs":["a"],)"
        R"("recommended_skills":[],"device_configured":false,"extra":1,)";
    // An empty expected text means the input must decode, without comparing its encoding. An
    // integer out of range is reported as an invalid value (-1 for a u64), while a fraction is an
    // invalid type (3.5), so the two messages must not be merged.
    struct Case {
        std::string json;
        std::string expected;
    } cases[] = {
        {status + R"("device":null})",
         R"({"platform":"linux","state_dir":"/h","skills_dir":"/h/skills","mcp_config_path":"/h/mcp.json",)"
         R"("skill_count":0,"mcp_server_count":1,"daemon_port":65535,"daemon_running":true,"ws_connected":false,)"
         R"("approval_count":2,"capability_profile":"student","enabled_capability_packs":["a"],)"
         R"("recommended_skills":[],"device_configured":false,"device":null,"managed_python":null})"},
        {R"({"state_dir":"x"})", "error:missing field `platform`"},
        {R"({"platform":"m"})", "error:missing field `state_dir`"},
        {status + R"("daemon_port":65536})", "error:invalid value: integer `65536`, expected u16"},
        {status + R"("skill_count":-1})", "error:invalid value: integer `-1`, expected u64"},
        {status + R"("skill_count":3.5})", "error:invalid type: floating point `3.5`, expected u64"},
        {status + R"("device":{"configured":true,"serverUrl":"","deviceId":"","fingerprint":"",)"
                  R"("fingerprintVersion":"","name":""}})",
         "error:missing field `autoConnect`"},
        {status + R"("managed_python":{"source":"s","installed":true,"installing":false,"proxy_configured":false}})",
         ""},
        {R"(["p","s","k","m",0,0,null,false,false,0,"w",[],[],false,null])",
         "error:invalid length 15, expected struct LocalAgentStatus with 16 elements"},
        {"null", "error:invalid type: null, expected struct LocalAgentStatus"},
    };
    for (const auto& c : cases) {
        std::string got = roundtrip<LocalAgentStatus>(c.json);
        // rfind with start position 0 can match at the very beginning and nowhere else, so this is
        // a prefix test: a result of 0 means decoding failed, and anything else means it gave a
        // record.
        if (c.expected.empty()) EXPECT_NE(got.rfind("error:", 0), 0u) << got;
        else EXPECT_EQ(got, c.expected) << c.json;
    }
    // The table above checks merely that managed_python is accepted inside a status. Decoding it
    // alone shows that its four given members are enough and that the others are written as null
    // instead of being left out.
    auto python = decode::decode_value<LocalManagedPythonStatus>(
        Json::parse(R"({"source":"s","installed":true,"installing":false,"proxy_configured":false})"));
    // Stops the test on failure, since the next statement dereferences the result.
    ASSERT_TRUE(python);
    EXPECT_EQ(decode::encode_text(*python),
              R"({"source":"s","installed":true,"path":null,"executable":null,"release_tag":null,)"
              R"("asset_name":null,"target_triple":null,"version_prefix":null,"installed_at":null,"installing":false,)"
              R"("proxy_configured":false,"proxy_url":null,"proxy_source":null,"last_error":null,)"
              R"("last_error_code":null,"last_error_hint":null,"last_error_details":null,"last_error_at":null})");
    // a too long array fails after all members decoded
    std::string long_array = "[\"p\",\"s\",\"k\",\"m\",0,0,null,false,false,0,\"w\",[],[],false,null,null,1]";
    // Seventeen elements for sixteen members. An array that is too long gets a different message
    // from one that is too short: it names neither the record nor its size, unlike the
    // fifteen-element case in the table.
    EXPECT_EQ(roundtrip<LocalAgentStatus>(long_array), "error:invalid length 17, expected fewer elements in array");
}

// Covers lists of capability summaries, above all how defaults differ between the object and the
// array form. An absent source becomes "managed", but an explicit null is refused, because the
// default fills a gap and does not replace a value.
TEST(CapabilityRecords, DecodeAndEncode) {
    using List = std::vector<LocalCapabilitySummary>;
    // The length in a short array's message is the position at which decoding gave up, not the
    // number of elements. ["x",null,null,true] has four; the fifth member, source, has a default
    // and is filled in, then slug at index 5 has none, so the message says 5. ["x",null] stops at
    // description, index 2, and says 2. The runner is free-form JSON, and its keys come back
    // sorted: command, args becomes args, command.
    struct Case {
        std::string json;
        std::string expected;
    } cases[] = {
        {"[]", "[]"},
        {R"([{"name":"x","enabled":true}])",
         R"([{"name":"x","label":null,"description":null,"enabled":true,"source":"managed","slug":null,)"
         R"("owner":null,"version":null,"moderation":null,"installed_at":null,"runner":null,"runtime":null}])"},
        {R"([{"name":"x"}])", "error:missing field `enabled`"},
        {R"([{"enabled":true}])", "error:missing field `name`"},
        {R"([{}])", "error:missing field `name`"},
        {R"([{"name":"x","enabled":true,"source":null}])", "error:invalid type: null, expected a string"},
        {R"([{"name":"x","enabled":true,"runtime":"python"}])",
         "error:invalid type: string \"python\", expected struct LocalSkillRuntimeSummary"},
        {R"({"a":[]})", "error:invalid type: map, expected a sequence"},
        {R"([["x",null,null,true]])",
         "error:invalid length 5, expected struct LocalCapabilitySummary with 12 elements"},
        {R"([["x",null]])", "error:invalid length 2, expected struct LocalCapabilitySummary with 12 elements"},
        {R"([{"name":"x","enabled":false,"runner":{"command":"c","args":[]},"extra":1,"runtime":{}}])",
         R"([{"name":"x","label":null,"description":null,"enabled":false,"source":"managed","slug":null,)"
         R"("owner":null,"version":null,"moderation":null,"installed_at":null,"runner":{"args":[],"command":"c"},)"
         R"("runtime":{"kind":null,"readiness":null,"hasRunner":false,"requiresSetup":false,"environment":null,)"
         R"("executable":null,"script":null,"requirements":null,"venvPath":null,"installedAt":null,)"
         R"("preparedAt":null,"lastError":null,"managedPythonError":null}}])"},
    };
    for (const auto& c : cases) EXPECT_EQ(roundtrip<List>(c.json), c.expected) << c.json;

    // Two elements, yet the message says 4: hasRunner and requiresSetup, at indexes 2 and 3, fall
    // back to their defaults, and environment at index 4 is the first that cannot be filled.
    EXPECT_EQ(roundtrip<LocalSkillRuntimeSummary>(R"(["python","ready"])"),
              "error:invalid length 4, expected struct LocalSkillRuntimeSummary with 13 elements");
    // Giving hasRunner leaves the message unchanged, since decoding still fails at environment.
    EXPECT_EQ(roundtrip<LocalSkillRuntimeSummary>(R"(["python","ready",true])"),
              "error:invalid length 4, expected struct LocalSkillRuntimeSummary with 13 elements");
    // A null is not read as a record full of defaults, although an empty object is, as the last
    // case of the table shows.
    EXPECT_EQ(roundtrip<LocalSkillRuntimeSummary>("null"),
              "error:invalid type: null, expected struct LocalSkillRuntimeSummary");
}

// Covers the catalog, its servers and their tools. Absent servers become an empty list, in the
// object as well as in the one-element array ["t"], while a null in their place is an error.
TEST(McpCatalogRecords, DecodeAndEncode) {
    // Lacks its closing brace but has no trailing comma, unlike the text in StatusRecords, so what
    // a case appends must start with a comma. A second tool_count takes the place of the 3 given
    // here.
    const std::string server =
        R"({"name":"s","enabled":true,"source":"managed","transport":"stdio","discovery_state":"ready",)"
        R"("cached":false,"discovered":true,"tool_count":3)";
    // Array elements are decoded in order, so a wrong type is reported before a wrong length:
    // eighteen nulls fail at name, the first of nineteen members, and not on their count. The
    // sixteen-element server is reported as length 17 because tools at index 16 defaults to an
    // empty list and tool_count at index 17 does not. A tool_count of 3 beside an empty tools list
    // is accepted: the two are not checked against each other. Even 2.0 is refused where an
    // integer is expected.
    struct Case {
        std::string json;
        std::string expected;
    } cases[] = {
        {R"({"generated_at":"t"})", R"({"generated_at":"t","servers":[]})"},
        {R"(["t"])", R"({"generated_at":"t","servers":[]})"},
        {R"({"servers":[]})", "error:missing field `generated_at`"},
        {R"({"generated_at":"t","servers":null})", "error:invalid type: null, expected a sequence"},
        {"[]", "error:invalid length 0, expected struct LocalMcpCatalog with 2 elements"},
        {R"("x")", "error:invalid type: string \"x\", expected struct LocalMcpCatalog"},
        {R"({"generated_at":"t","servers":[)" + server + R"(,"health":"ok","label":null}]})",
         R"({"generated_at":"t","servers":[{"name":"s","label":null,"description":null,"enabled":true,)"
         R"("source":"managed","transport":"stdio","command":null,"args":[],"cwd":null,"url":null,)"
         R"("discovery_state":"ready","cached":false,"discovered":true,"discovered_at":null,)"
         R"("protocol_version":null,"server_info":null,"tools":[],"tool_count":3,"error":null}]})"},
        {R"({"generated_at":"t","servers":[{"enabled":true}]})", "error:missing field `name`"},
        {R"({"generated_at":"t","servers":[)" + server + R"(,"tool_count":-1}]})",
         "error:invalid value: integer `-1`, expected u64"},
        {R"({"generated_at":"t","servers":[)" + server + R"(,"tool_count":2.0}]})",
         "error:invalid type: floating point `2.0`, expected u64"},
        {R"({"generated_at":"t","servers":[)" + server + R"(,"error":{"code":"x"}}]})",
         "error:missing field `message`"},
        {R"({"generated_at":"t","servers":[)" + server + R"(,"args":["a",1]}]})",
         "error:invalid type: integer `1`, expected a string"},
        {R"({"generated_at":"t","servers":[)" + array_of(18, "null") + "]}",
         "error:invalid type: null, expected a string"},
        {R"({"generated_at":"t","servers":[["s",null,null,true,"m","stdio",null,[],null,null,"ready",false,false,)"
         R"(null,null,null]]})",
         "error:invalid length 17, expected struct LocalMcpServerCatalog with 19 elements"},
        {R"({"generated_at":"t","servers":[["s",null,null,true,"m","stdio",null,[],null,null,"ready",false,false,)"
         R"(null,null,null,[],1]]})",
         "error:invalid length 18, expected struct LocalMcpServerCatalog with 19 elements"},
        {R"({"generated_at":"t","servers":[["s",null,null,true,"m","stdio",null,[],null,null,"ready",false,false,)"
         R"(null,null,null,[],1,null,0]]})",
         "error:invalid length 20, expected fewer elements in array"},
    };
    for (const auto& c : cases) EXPECT_EQ(roundtrip<LocalMcpCatalog>(c.json), c.expected) << c.json;

    // No member of this record is required, so an empty object decodes and each member is written
    // as null.
    EXPECT_EQ(roundtrip<LocalMcpServerInfo>("{}"), R"({"name":null,"title":null,"version":null})");
    // The schema is kept as free-form JSON with its keys sorted, so properties comes before type,
    // whatever the order in the input. The record's own members keep the record's order instead.
    EXPECT_EQ(
        roundtrip<LocalMcpTool>(R"({"name":"t","annotations":null,"input_schema":{"type":"object","properties":{}}})"),
        R"({"name":"t","title":null,"description":null,"input_schema":{"properties":{},"type":"object"},)"
        R"("annotations":null})");
    // A tool without a schema still decodes, and encodes it as null.
    EXPECT_EQ(roundtrip<LocalMcpTool>(R"({"name":"t"})"),
              R"({"name":"t","title":null,"description":null,"input_schema":null,"annotations":null})");
}

// Covers the process record and the slice of its output. The integer limits are tested one step
// beyond the edge: 4294967296 is one more than a u32 holds and 2147483648 one more than an i32
// holds. A negative exit_code such as -15 is valid, while pid must not be negative.
TEST(ProcessRecords, DecodeRules) {
    // The case with nothing but a numeric status shows that members that are present are decoded
    // before absent ones are looked for: it reports the wrong type and not the missing id. The
    // array case stops one short of 27 elements, because discarded_bytes, the last member, has no
    // default to fall back on.
    struct Case {
        std::string json;
        std::string expected;  // "" = decodes
    } cases[] = {
        {process_with(R"("pid":null,"extra":{"a":1})"), ""},
        {process_with(R"("pid":-1)"), "error:invalid value: integer `-1`, expected u32"},
        {process_with(R"("pid":4294967296)"), "error:invalid value: integer `4294967296`, expected u32"},
        {process_with(R"("pid":1.0)"), "error:invalid type: floating point `1.0`, expected u32"},
        {process_with(R"("exit_code":-15)"), ""},
        {process_with(R"("exit_code":2147483648)"), "error:invalid value: integer `2147483648`, expected i32"},
        {process_with(R"("stdout_bytes":1.0)"), "error:invalid type: floating point `1.0`, expected u64"},
        {R"({"status":3})", "error:invalid type: integer `3`, expected a string"},
        {R"(["p","command","s",null,null,"ls",[],null,"running",null,null,"t",null,"","","",0,0,0,null,null,)"
         R"(null,null,null,false,false])",
         "error:invalid length 26, expected struct LocalManagedProcess with 27 elements"},
        {R"("p")", "error:invalid type: string \"p\", expected struct LocalManagedProcess"},
    };
    for (const auto& c : cases) {
        std::string got = roundtrip<LocalManagedProcess>(c.json);
        if (c.expected.empty()) EXPECT_NE(got.rfind("error:", 0), 0u) << got;
        else EXPECT_EQ(got, c.expected) << c.json;
    }
    std::string no_discarded = kProcess;
    // The 20 is the length of the text searched for, comma included, so the closing brace stays
    // and the rest is valid JSON. If kProcess no longer held that text, find would return npos and
    // replace would throw std::out_of_range.
    no_discarded.replace(no_discarded.find(",\"discarded_bytes\":0"), 20, "");
    // A zero counter must be sent explicitly: absence is an error and is not read as 0.
    EXPECT_EQ(roundtrip<LocalManagedProcess>(no_discarded), "error:missing field `discarded_bytes`");
    // Pins the complete encoding, members in the record's order. Those absent from the input
    // appear as null, and the unknown extra is gone.
    EXPECT_EQ(roundtrip<LocalManagedProcess>(process_with(R"("extra":1)")),
              R"({"id":"p1","run_kind":"command","summary":"s","skill_name":null,"pid":null,"command":"ls",)"
              R"("args":[],"cwd":null,"status":"running","exit_code":null,"signal":null,"started_at":"t",)"
              R"("ended_at":null,"stdout":"","stderr":"","combined_output":"","stdout_bytes":0,"stderr_bytes":0,)"
              R"("combined_bytes":0,"stdout_path":null,"stderr_path":null,"combined_path":null,)"
              R"("last_output_at":null,"error_message":null,"timed_out":false,"output_truncated":false,)"
              R"("discarded_bytes":0})");
    // The input has signal after timed_out and leaves out exit_code. The encoding puts signal back
    // in its place before timed_out and writes exit_code as null, so the order of the input has no
    // influence.
    EXPECT_EQ(roundtrip<LocalProcessOutputSlice>(
                  R"({"process_id":"p","stream":"combined","offset":0,"next_offset":5,"bytes_read":5,)"
                  R"("total_bytes":5,"has_more":false,"content":"hello","path":"/l","status":"completed",)"
                  R"("timed_out":false,"signal":null,"error_message":null})"),
              R"({"process_id":"p","stream":"combined","offset":0,"next_offset":5,"bytes_read":5,"total_bytes":5,)"
              R"("has_more":false,"content":"hello","path":"/l","status":"completed","exit_code":null,)"
              R"("signal":null,"timed_out":false,"error_message":null})");
}

// Covers the result of a command. Beyond ranges and lengths it fixes which of several errors is
// reported, and that a payload of any shape reaches the page unchanged.
TEST(ExecutionRecord, DecodeRules) {
    // Holds members without either brace, so the cases can wrap it and append more, each addition
    // starting with a comma.
    const std::string required =
        R"("ok":true,"status":"completed","timed_out":false,"stdout":"o","stderr":"","combined_output":"o",)"
        R"("stdout_bytes":1,"stderr_bytes":0,"combined_bytes":1,"output_truncated":false,"discarded_bytes":0)";
    // With ok and exit_code both wrong, the message is about exit_code, although ok comes first in
    // the input and in the record. The parsed object yields its keys sorted, and exit_code sorts
    // before ok. In the array form position decides instead: nineteen nulls fail at the first
    // element, which must be a boolean.
    struct Case {
        std::string json;
        std::string expected;
    } cases[] = {
        {"{" + required + "}",
         R"({"ok":true,"status":"completed","process_id":null,"exit_code":null,"signal":null,"timed_out":false,)"
         R"("error_message":null,"stdout":"o","stderr":"","combined_output":"o","stdout_bytes":1,)"
         R"("stderr_bytes":0,"combined_bytes":1,"stdout_path":null,"stderr_path":null,"combined_path":null,)"
         R"("last_output_at":null,"output_truncated":false,"discarded_bytes":0,"response_payload":null})"},
        {"{" + required + R"(,"exit_code":2147483648})", "error:invalid value: integer `2147483648`, expected i32"},
        {"{" + required + R"(,"exit_code":1.0})", "error:invalid type: floating point `1.0`, expected i32"},
        {"{" + required + R"(,"stdout_bytes":null})", "error:invalid type: null, expected u64"},
        {R"({"stderr":""})", "error:missing field `ok`"},
        {R"({"ok":"yes","exit_code":1.5})", "error:invalid type: floating point `1.5`, expected i32"},
        {array_of(19, "null"), "error:invalid type: null, expected a boolean"},
        {"true", "error:invalid type: boolean `true`, expected struct LocalCommandExecutionResult"},
    };
    for (const auto& c : cases) EXPECT_EQ(roundtrip<LocalCommandExecutionResult>(c.json), c.expected) << c.json;
    // An empty object and a zero are real payloads and must not be turned into null as an absent
    // one is.
    for (const char* payload : {"{}", "0"}) {
        std::string got =
            roundtrip<LocalCommandExecutionResult>("{" + required + ",\"response_payload\":" + payload + "}");
        // The brace in the searched text belongs to the record itself: response_payload is its
        // last member, so the match also proves that nothing follows the payload.
        EXPECT_NE(got.find(std::string("\"response_payload\":") + payload + "}"), std::string::npos) << got;
    }
    // Ends with discarded_bytes and lacks response_payload. An object may omit that member and
    // gets null, but in the array form each position without a default must be filled, so nineteen
    // of twenty elements are an error.
    const std::string nineteen =
        R"([true,"completed",null,null,null,false,null,"o","","o",1,0,1,null,null,null,null,false,0])";
    EXPECT_EQ(roundtrip<LocalCommandExecutionResult>(nineteen),
              "error:invalid length 19, expected struct LocalCommandExecutionResult with 20 elements");
    std::string twenty_one = nineteen;
    // Inserts before the closing bracket: the null completes the twenty members and the 1 is one
    // too many.
    twenty_one.insert(twenty_one.size() - 1, ",null,1");
    EXPECT_EQ(roundtrip<LocalCommandExecutionResult>(twenty_one),
              "error:invalid length 21, expected fewer elements in array");
}

// Covers lists of past runs and of approvals, whose payloads are free-form JSON. One bad element
// fails the whole list, so no partial list comes back.
TEST(HistoryRecords, DecodeRules) {
    using History = std::vector<LocalRunHistoryItem>;
    using Approvals = std::vector<LocalApproval>;
    // Gives request_payload as null on purpose. That member must be present even when it has no
    // value, unlike response_payload, which is left out here and encoded as null.
    const std::string item = R"({"id":"h","source":"s","run_type":"command","status":"completed","summary":"x",)"
                             R"("request_payload":null,"started_at":"t"})";
    EXPECT_EQ(roundtrip<History>("[" + item + "]"),
              R"([{"id":"h","run_id":null,"trace_id":null,"source":"s","run_type":"command","status":"completed",)"
              R"("summary":"x","request_payload":null,"response_payload":null,"stdout":null,"stderr":null,)"
              R"("error_message":null,"started_at":"t","completed_at":null}])");
    // The same kind of item without request_payload: an absent member and an explicit null are not
    // the same for it.
    EXPECT_EQ(
        roundtrip<History>(R"([{"id":"h","source":"s","run_type":"c","status":"q","summary":"x","started_at":"t"}])"),
        "error:missing field `request_payload`");
    // The first item is valid and the second lacks started_at; the result is the error alone. The
    // message does not tell which element failed.
    EXPECT_EQ(roundtrip<History>("[" + item +
                                 R"(,{"id":"h2","source":"s","run_type":"c","status":"q",)"
                                 R"("summary":"x","request_payload":{}}])"),
              "error:missing field `started_at`");
    EXPECT_EQ(roundtrip<History>(R"({"items":[]})"), "error:invalid type: map, expected a sequence");
    EXPECT_EQ(roundtrip<History>(R"([{"status":3}])"), "error:invalid type: integer `3`, expected a string");
    // The array form yields the same kind of object as the named form. The payload's keys come
    // back sorted, so b, a becomes a, b.
    EXPECT_EQ(roundtrip<Approvals>(R"([["a1","r1",null,"t","command","s",{"b":1,"a":2}]])"),
              R"([{"id":"a1","run_id":"r1","trace_id":null,"created_at":"t","kind":"command","summary":"s",)"
              R"("payload":{"a":2,"b":1}}])");
    EXPECT_EQ(roundtrip<Approvals>(R"([["a1","r1",null,"t","command","s"]])"),
              "error:invalid length 6, expected struct LocalApproval with 7 elements");
    // run_id is required in an approval, whereas a history item without one decodes and encodes it
    // as null.
    EXPECT_EQ(roundtrip<Approvals>(R"([{"id":"a","created_at":"t","kind":"k","summary":"s","payload":null}])"),
              "error:missing field `run_id`");
    EXPECT_EQ(roundtrip<Approvals>("[1]"), "error:invalid type: integer `1`, expected struct LocalApproval");
}

// Covers a file watch and the list of its events, in which filename may be absent and at may not.
TEST(WatchRecords, DecodeRules) {
    EXPECT_EQ(roundtrip<LocalFileWatch>(R"({"id":"w1","path":"/tmp","recursive":false,"created_at":"t","extra":1})"),
              R"({"id":"w1","path":"/tmp","recursive":false,"created_at":"t"})");
    // There is no default for recursive: a watch that does not say is refused and not taken as
    // false.
    EXPECT_EQ(roundtrip<LocalFileWatch>(R"({"id":"w1","path":"/tmp","created_at":"t"})"),
              "error:missing field `recursive`");
    // Text is not converted to a boolean, whatever it says.
    EXPECT_EQ(roundtrip<LocalFileWatch>(R"({"id":"w1","path":"/tmp","recursive":"yes","created_at":"t"})"),
              "error:invalid type: string \"yes\", expected a boolean");
    // Elements are matched to members by position: id, path, recursive, created_at. Reordering the
    // record would change the meaning of such arrays without changing the object form.
    EXPECT_EQ(roundtrip<LocalFileWatch>(R"(["w1","/tmp",true,"t"])"),
              R"({"id":"w1","path":"/tmp","recursive":true,"created_at":"t"})");
    EXPECT_EQ(roundtrip<LocalFileWatch>(R"(["w1","/tmp",true])"),
              "error:invalid length 3, expected struct LocalFileWatch with 4 elements");
    using Events = std::vector<LocalFileWatchEvent>;
    EXPECT_EQ(roundtrip<Events>(R"([{"id":"e","watch_id":"w","path":"/p","event_type":"change","at":"t","x":1}])"),
              R"([{"id":"e","watch_id":"w","path":"/p","event_type":"change","filename":null,"at":"t"}])");
    EXPECT_EQ(roundtrip<Events>(R"([{"id":"e","watch_id":"w","path":"/p","event_type":"change"}])"),
              "error:missing field `at`");
    // An absent list is not an empty one: null is an error, while the empty array below decodes to
    // an empty list.
    EXPECT_EQ(roundtrip<Events>("null"), "error:invalid type: null, expected a sequence");
    EXPECT_EQ(roundtrip<Events>("[]"), "[]");
}

}  // namespace
