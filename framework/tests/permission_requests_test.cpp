#include <gtest/gtest.h>

#include "framework/permission_requests.h"

using namespace norvanta::framework;

TEST(PermissionRequests, OnlyTheAppOriginMayCaptureMedia) {
    struct Case {
        const char* scheme;
        const char* host;
        int port;
        MediaFeature feature;
        bool granted;
    };
    const Case cases[] = {
        {"norvanta-app", "localhost", -1, MediaFeature::AudioCapture, true},
        {"norvanta-app", "localhost", -1, MediaFeature::VideoCapture, true},
        {"norvanta-app", "localhost", -1, MediaFeature::AudioVideoCapture, true},
        {"norvanta-app", "localhost", -1, MediaFeature::Other, false},
        {"norvanta-app", "localhost", 8080, MediaFeature::AudioCapture, false},
        {"norvanta-app", "evil.example", -1, MediaFeature::AudioCapture, false},
        {"http", "localhost", -1, MediaFeature::AudioCapture, false},
        {"https", "127.0.0.1", 5066, MediaFeature::AudioCapture, false},
        {"norvanta", "localhost", -1, MediaFeature::AudioCapture, false},
        {"", "", -1, MediaFeature::AudioCapture, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grant_feature(c.scheme, c.host, c.port, c.feature), c.granted)
            << c.scheme << "://" << c.host << ":" << c.port << " feature " << static_cast<int>(c.feature);
    }
}
