#include <gtest/gtest.h>

#include "framework/profile_folders.h"

using namespace norvanta::framework;

TEST(ProfileFolders, FollowTheXdgFoldersAndTheIdentifier) {
    struct Case {
        std::optional<std::string> data;
        std::optional<std::string> cache;
        std::string storage;
        std::string cache_folder;
    } cases[] = {
        {std::nullopt, std::nullopt, "/home/u/.local/share/com.example.app/QtWebEngine/main",
         "/home/u/.cache/com.example.app/QtWebEngine/main"},
        {"/xdg/data", "/xdg/cache/", "/xdg/data/com.example.app/QtWebEngine/main",
         "/xdg/cache/com.example.app/QtWebEngine/main"},
        // empty or relative XDG paths are ignored
        {"", "relative/cache", "/home/u/.local/share/com.example.app/QtWebEngine/main",
         "/home/u/.cache/com.example.app/QtWebEngine/main"},
    };
    for (const auto& c : cases) {
        const auto folders = profile_folders("com.example.app", "main", c.data, c.cache, "/home/u");
        EXPECT_EQ(folders.storage, c.storage);
        EXPECT_EQ(folders.cache, c.cache_folder);
        // The app's data folder holds the storage: launches that share it share the profile.
        EXPECT_EQ(app_data_folder("com.example.app", c.data, "/home/u") + "/QtWebEngine/main", c.storage);
    }
}
