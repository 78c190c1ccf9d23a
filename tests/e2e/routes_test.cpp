// Every page of the route table loads in the program's window and its interface starts (the
// marker its root sets after the first commit) with no uncaught error, and no overlay on it stands
// outside the layer's fence (unfencedOverlays.js). Each route is loaded several times: a start-up
// that depends on script timing fails some of them.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "axe_check.h"
#include "in_window.h"

using namespace e2e;

class Routes : public InWindow {};

namespace {

constexpr int kLoadsPerRoute = 3;
constexpr const char* kSampleId = "42";

// The addresses of the route table (web/app/routeTable.ts), dynamic segments given a sample id.
std::vector<std::string> route_addresses() {
    QFile file(QStringLiteral(NORVANTA_ROUTE_TABLE));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<std::string> addresses;
    static const QRegularExpression entry(QStringLiteral(R"re(route\("\w+",\s*"([^"]+)")re"));
    static const QRegularExpression parameter(QStringLiteral(":[A-Za-z]+"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        QString path = it.next().captured(1);
        path.replace(parameter, QString::fromLatin1(kSampleId));
        addresses.push_back(path.toStdString());
    }
    return addresses;
}

// Installed into every new document before its own scripts: records uncaught errors and
// unhandled rejections of that document.
constexpr const char* kErrorRecorder = R"JS(
window.__routeErrors = [];
window.addEventListener("error", (e) => window.__routeErrors.push(String(e.error && e.error.stack || e.message)));
window.addEventListener("unhandledrejection", (e) =>
  window.__routeErrors.push("unhandled rejection: " + String(e.reason && e.reason.stack || e.reason)));
)JS";

// The state of the document once it has started (or after the wait ran out).
constexpr const char* kPageState = R"JS(
new Promise((resolve) => setTimeout(resolve, 250)).then(() => ({
  started: document.documentElement.dataset.norvantaStarted === "1",
  failure: document.querySelector("[data-norvanta-startup-failure]") !== null,
  errors: window.__routeErrors || ["no error recorder in this document"],
  address: location.pathname,
}))
)JS";

// The uncaught exceptions DevTools reported since the last call, in full: the page's own error
// event hides the details of an error thrown in a script of another origin ("Script error.").
std::string reported_exceptions(Program& program) {
    std::string out;
    for (const Json& event : program.take_devtools_events()) {
        if (event.value("method", "") != "Runtime.exceptionThrown") continue;
        const Json& details = event["params"]["exceptionDetails"];
        out += "\n" + details.value("text", "") + " " + details.value("url", "") + ":" +
               std::to_string(details.value("lineNumber", -1)) + ":" +
               std::to_string(details.value("columnNumber", -1));
        if (details.contains("exception")) out += " " + details["exception"].value("description", "");
    }
    return out;
}

}  // namespace

TEST_F(Routes, EveryRouteStartsInTheWindowWithoutUncaughtErrors) {
    const auto addresses = route_addresses();
    ASSERT_GE(addresses.size(), 20u) << "route table not read from " << NORVANTA_ROUTE_TABLE;

    ASSERT_TRUE(launch());
    Program& program = this->program();
    ASSERT_TRUE(program.devtools("Page.enable", Json::object()));
    ASSERT_TRUE(program.devtools("Runtime.enable", Json::object()));
    ASSERT_TRUE(program.devtools("Page.addScriptToEvaluateOnNewDocument", Json{{"source", kErrorRecorder}}));

    for (const auto& address : addresses) {
        for (int load = 1; load <= kLoadsPerRoute; ++load) {
            SCOPED_TRACE(address + " load " + std::to_string(load));
            // The old document carries a mark; the new one does not.
            ASSERT_TRUE(program.evaluate("window.__previousDocument = true"));
            ASSERT_TRUE(program.devtools("Page.navigate", Json{{"url", "norvanta-app://localhost" + address}}));
            const bool settled = wait_until(
                [&] {
                    auto ready = program.evaluate(
                        "!window.__previousDocument && document.readyState === 'complete' && "
                        "(document.documentElement.dataset.norvantaStarted === '1' || "
                        "document.querySelector('[data-norvanta-startup-failure]') !== null)",
                        5000);
                    return ready && ready->is_boolean() && ready->get<bool>();
                },
                30000);
            auto state = program.evaluate(kPageState);
            ASSERT_TRUE(state) << program.error_output();
            EXPECT_TRUE(settled && (*state)["started"].get<bool>()) << norvanta::to_json_text(*state);
            EXPECT_FALSE((*state)["failure"].get<bool>()) << norvanta::to_json_text(*state);
            EXPECT_EQ((*state)["errors"], Json::array())
                << norvanta::to_json_text(*state) << reported_exceptions(program);
            EXPECT_EQ(unfenced_overlays(program), Json::array());
            program.take_devtools_events();
        }
    }
    EXPECT_TRUE(program.running()) << program.error_output();
}
