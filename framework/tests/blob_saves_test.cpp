#include <gtest/gtest.h>

#include "framework/blob_saves.h"

using namespace norvanta::framework;

TEST(BlobSaves, OnlyTheDocumentsOwnObjectUrlsAreSaved) {
    const QString origin = QStringLiteral("norvanta-app://localhost");
    struct Case {
        const char* url;
        bool own;
    };
    const Case cases[] = {
        {"blob:norvanta-app://localhost/0b6f7c2e-3d1a-4e8b-9a55-2f0c1d3e4b5a", true},
        {"blob:norvanta-app://localhost/", false},                   // no id
        {"blob:norvanta-app://localhost.evil/0b6f7c2e", false},      // another host
        {"blob:norvanta-app://localhost:8080/0b6f7c2e", false},      // another port
        {"blob:https://localhost/0b6f7c2e", false},                  // another scheme
        {"blob:norvanta-app://localhost/0b6f/../x", false},          // a path
        {"blob:norvanta-app://localhost/0b6f?x=1", false},           // a query
        {"blob:norvanta-app://localhost/0b6f#x", false},             // a fragment
        {"blob:norvanta-app://localhost/0b6f%2e", false},            // escapes
        {"blob:norvanta-app://localhost/\xc3\xa9t\xc3\xa9", false},  // letters past ASCII
        {"norvanta-app://localhost/0b6f7c2e", false},                // not an object URL
        {"http://127.0.0.1:5066/upload", false},                     // the network
        {"BLOB:norvanta-app://localhost/0b6f7c2e", false},           // spelt otherwise
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_own_object_url(QString::fromUtf8(c.url), origin), c.own) << c.url;
    EXPECT_FALSE(is_own_object_url(QStringLiteral("blob:/x"), QString()));  // a page with no origin
}
