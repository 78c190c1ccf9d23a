#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/content_policy.h"

using namespace norvanta::config;

namespace {

// The sources of one directive of a policy ("" when absent).
std::string directive(const std::string& policy, const std::string& name) {
    std::size_t at = policy.find(name + " ");
    if (at == std::string::npos) return "";
    std::size_t end = policy.find(';', at);
    return policy.substr(at + name.size() + 1,
                         end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

}  // namespace

TEST(ContentPolicy, ScriptsOnlyFromTheAppAndHashedInlineScripts) {
    std::vector<std::string_view> hashes{"'sha256-RaOiqvUwwmsMb4VJSbC7FpAdkn4+kmBXDLJseSXM6gI='"};
    for (bool dev : {false, true}) {
        std::string policy = content_security_policy(hashes, dev);
        std::string scripts = directive(policy, "script-src");
        EXPECT_EQ(scripts, "'self' norvanta-app: 'sha256-RaOiqvUwwmsMb4VJSbC7FpAdkn4+kmBXDLJseSXM6gI='");
        EXPECT_EQ(directive(policy, "object-src"), "'none'");
        EXPECT_EQ(directive(policy, "base-uri"), "'self'");
        EXPECT_NE(directive(policy, "connect-src").find("https://api.orrinvale.com wss://api.orrinvale.com"),
                  std::string::npos);
        EXPECT_EQ((directive(policy, "connect-src") + " ").find(" http: "),
                  std::string::npos);  // no plain HTTP anywhere
        EXPECT_NE(directive(policy, "style-src").find("https://fonts.googleapis.com"), std::string::npos);
        EXPECT_NE(directive(policy, "font-src").find("https://fonts.gstatic.com"), std::string::npos);
    }
}

TEST(ContentPolicy, DevelopmentOriginsOnlyInDevelopmentBuilds) {
    std::string production = directive(content_security_policy({}, false), "connect-src");
    std::string development = directive(content_security_policy({}, true), "connect-src");
    EXPECT_EQ(production.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(production.find("http://"), std::string::npos);
    // Plain HTTP otherwise only to the loopback hosts of the http module's answer bodies, on their
    // route's port.
    const std::string with_route = directive(content_security_policy({}, false, 40123), "connect-src");
    EXPECT_EQ(with_route, production + " http://*.localhost:40123");
    EXPECT_NE(development.find("http://127.0.0.1:5066 ws://127.0.0.1:5066"), std::string::npos);
}

TEST(ContentPolicy, MetaGoesFirstIntoTheHead) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src &quot;x&quot;\"/>";
    struct Case {
        std::string html;
        std::string expected;
    };
    const Case cases[] = {
        {"<!DOCTYPE html><html><head><script>a()</script></head></html>",
         "<!DOCTYPE html><html><head>" + meta + "<script>a()</script></head></html>"},
        {"<html><HEAD lang=\"x\"><title>t</title></HEAD></html>",
         "<html><HEAD lang=\"x\">" + meta + "<title>t</title></HEAD></html>"},
        {"<!doctype html><header>h</header><script>b()</script>",
         "<!doctype html>" + meta + "<header>h</header><script>b()</script>"},
        {"<p>plain</p>", meta + "<p>plain</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_content_security_policy(c.html, "script-src \"x\""), c.expected);
}
