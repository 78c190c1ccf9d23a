#include <gtest/gtest.h>

#include <filesystem>

#include "native/calendar/envelope.h"
#include "native/calendar/permission.h"

namespace norvanta::calendar {
namespace {

TEST(CalendarPermission, ARequestAsksOnceAndRemembersTheAnswer) {
    char pattern[] = "/tmp/norvanta-permission-XXXXXX";
    std::string folder = std::string(mkdtemp(pattern)) + "/nested/calendars";
    EXPECT_EQ(read_calendar_authorization(folder), NotDetermined);

    int asked = 0;
    // Nobody to ask (no display): stays undetermined, nothing stored.
    EXPECT_EQ(request_calendar_authorization(folder,
                                             [&] {
                                                 ++asked;
                                                 return std::optional<bool>();
                                             }),
              NotDetermined);
    EXPECT_EQ(request_calendar_authorization(folder,
                                             [&] {
                                                 ++asked;
                                                 return std::optional<bool>(true);
                                             }),
              FullAccess);
    EXPECT_EQ(request_calendar_authorization(folder,
                                             [&] {
                                                 ++asked;
                                                 return std::optional<bool>(false);
                                             }),
              FullAccess);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(read_calendar_authorization(folder), FullAccess);

    ASSERT_TRUE(write_calendar_authorization(folder, NotDetermined));
    EXPECT_EQ(request_calendar_authorization(folder, [] { return std::optional<bool>(false); }), Denied);
    EXPECT_EQ(map_calendar_authorization_status(read_calendar_authorization(folder)), "denied");
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace norvanta::calendar
