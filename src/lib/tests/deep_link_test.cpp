/*
 * Checks how deep links are picked out of command-line arguments. One test covers a single
 * argument, the other a whole argument list.
 */
#include <gtest/gtest.h>

#include "lib/deep_link.h"

using namespace norvanta;

TEST(DeepLink, ArgumentTrimmingAndScheme) {
    struct Case {
        const char* arg;
        std::optional<std::string> link;
    };
    const Case cases[] = {
        {"/usr/bin/norvanta", std::nullopt},
        {" norvanta://x\n", "norvanta://x"},
        {"\t norvanta://auth/desktop/callback?code=1 \r\n", "norvanta://auth/desktop/callback?code=1"},
        {"NORVANTA://X", "NORVANTA://X"},
        {"NorVanta://Auth", "NorVanta://Auth"},
        {"norvanta:/x", std::nullopt},
        {"norvanta:x", std::nullopt},
        {"norvanta://", "norvanta://"},
        {"norvanta:/", std::nullopt},
        {"", std::nullopt},
        {"https://norvanta://", std::nullopt},
        {"\xC2\xA0norvanta://nbsp\xE3\x80\x80", "norvanta://nbsp"},  // U+00A0 before, U+3000 after
        {"\xE2\x80\x83norvanta://em\xE2\x80\xA8", "norvanta://em"},  // U+2003, U+2028
    };
    for (const auto& c : cases) EXPECT_EQ(deep_link_from_arg(c.arg), c.link) << "arg: " << c.arg;
}

// Other arguments drop out without disturbing the order, and links come back trimmed.
TEST(DeepLink, KeepsLinksInArgumentOrder) {
    std::vector<std::string> args{"/opt/norvanta", "norvanta://a", "--flag", " NORVANTA://b "};
    EXPECT_EQ(deep_links_from_args(args), (std::vector<std::string>{"norvanta://a", "NORVANTA://b"}));
    EXPECT_TRUE(deep_links_from_args({"/opt/norvanta"}).empty());
}
