// The real calendar store: one iCalendar file per calendar in a folder of the user's
// data folder, with one local source. Staged changes are written at commit, each file
// replaced atomically (temporary file, sync, rename).
#pragma once

#include "core/atomic_file.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "native/calendar/event_store.h"

typedef struct icalcomponent_impl icalcomponent;

namespace norvanta::calendar {

// The summary written for a title with nothing to show (no character that shows: controls,
// blanks, zero-width and direction marks...); the title itself is kept beside it.
inline constexpr const char* kUntitledSummary = "Untitled task";

// The folder of the calendar files: $XDG_DATA_HOME/norvanta/calendars, else
// ~/.local/share/norvanta/calendars.
std::string default_calendar_folder();

// Creates the folder (and its parents) with owner-only access when missing.
Status ensure_private_folder(const std::string& folder);

// Holds the folder for one call: a lock within the process and a file lock across
// processes, so that syncs run one at a time.
class CalendarFolderLock {
public:
    explicit CalendarFolderLock(const std::string& folder);
    ~CalendarFolderLock();
    CalendarFolderLock(const CalendarFolderLock&) = delete;
    CalendarFolderLock& operator=(const CalendarFolderLock&) = delete;

private:
    std::unique_lock<std::mutex> guard_;
    int fd_ = -1;
};

class IcsStore : public EventStore {
public:
    // Reads every calendar file of the folder (ordered by file name); files that are
    // not calendars are left alone. `loaded` says whether every file could be read.
    explicit IcsStore(std::string folder);
    ~IcsStore() override;
    IcsStore(const IcsStore&) = delete;
    IcsStore& operator=(const IcsStore&) = delete;

    std::vector<CalendarInfo> calendars() override;
    std::vector<CalendarSource> sources() override;
    std::optional<CalendarInfo> default_calendar() override;
    Result<CalendarInfo> create_calendar(const std::string& title, const CalendarSource& source) override;
    std::vector<CalendarEvent> events(const CalendarInfo& calendar) override;
    CalendarEvent new_event() override;
    Status stage_save(const CalendarEvent& event) override;
    Status stage_remove(const CalendarEvent& event) override;
    Status commit() override;

    // Fails when a file could not be read whole (the library ran short of memory): the store
    // is then not to be used.
    const Status& loaded() const { return loaded_; }

private:
    struct CalendarFile {
        std::string path;
        CalendarInfo info;
        icalcomponent* root = nullptr;
        bool dirty = false;
    };
    struct Change {
        bool remove = false;
        CalendarEvent event;
    };

    CalendarFile* file_for(const std::string& calendar_handle);
    void load();

    std::string folder_;
    std::vector<std::unique_ptr<CalendarFile>> files_;
    std::map<std::string, icalcomponent*> event_components_;  // event handle -> VEVENT
    std::vector<Change> staged_;
    Status loaded_ = ok_status();
};

using norvanta::write_file_atomically;

}  // namespace norvanta::calendar
