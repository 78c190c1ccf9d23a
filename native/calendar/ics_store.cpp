#include "native/calendar/ics_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libical/ical.h>

#include "core/base64.h"
#include "core/env.h"
#include "core/uuid.h"
#include "native/calendar/dates.h"
#include "native/calendar/memory_room.h"
#include "native/text/printable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace norvanta::calendar {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCalendarIdProperty = "X-NORVANTA-CALENDAR-ID";
constexpr const char* kCalendarNameProperty = "X-WR-CALNAME";
constexpr const char* kReadOnlyProperty = "X-NORVANTA-READ-ONLY";
// The exact texts and instants, kept beside properties that cannot hold them as they are
// (iCalendar text has no CR or NUL, a URL no blank, DTSTART no fraction of a second, and
// the library does not read every year back as it was written). Each is used only while
// its property still shows it, so an edit in another program wins.
constexpr const char* kExactTitleProperty = "X-NORVANTA-TITLE";  // base64
constexpr const char* kExactNotesProperty = "X-NORVANTA-NOTES";  // base64
constexpr const char* kExactUrlProperty = "X-NORVANTA-URL";      // base64
constexpr const char* kExactStartProperty = "X-NORVANTA-START";  // microseconds since 1970
constexpr const char* kExactEndProperty = "X-NORVANTA-END";
constexpr const char* kTimeZoneProperty = "X-NORVANTA-TIME-ZONE";
const CalendarSource kLocalSource{"local", SourceType::Local};

std::string system_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// ---- the library's allocations --------------------------------------------------------
// A value the library could not make (it ran out of memory) is noted, and the store then writes
// nothing of the operation: a file without it would lose what it should hold.

thread_local bool t_short_of_memory = false;

void begin_library_work() {
    t_short_of_memory = false;
    icalerror_clear_errno();
}

// Whether everything the library was asked to make since `begin_library_work` was made.
bool library_work_complete() { return !t_short_of_memory && icalerrno != ICAL_NEWFAILED_ERROR; }

template <class T>
T* made(T* value) {
    if (value == nullptr) t_short_of_memory = true;
    return value;
}

// ---- properties ------------------------------------------------------------------

icalproperty* find_x(icalcomponent* component, const char* name) {
    for (auto* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char* x_name = icalproperty_get_x_name(p);
        if (x_name != nullptr && std::strcmp(x_name, name) == 0) return p;
    }
    return nullptr;
}

std::optional<std::string> x_value(icalcomponent* component, const char* name) {
    icalproperty* p = find_x(component, name);
    if (p == nullptr || icalproperty_get_x(p) == nullptr) return std::nullopt;
    return std::string(icalproperty_get_x(p));
}

void remove_x(icalcomponent* component, const char* name) {
    while (icalproperty* p = find_x(component, name)) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

void set_x(icalcomponent* component, const char* name, const std::string& value) {
    remove_x(component, name);
    icalproperty* p = made(icalproperty_new_x(value.c_str()));
    if (p == nullptr) return;
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(component, p);
}

void remove_all(icalcomponent* component, icalproperty_kind kind) {
    while (icalproperty* p = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

void replace(icalcomponent* component, icalproperty_kind kind, icalproperty* value) {
    remove_all(component, kind);
    if (value != nullptr) icalcomponent_add_property(component, value);
}

std::optional<std::string> text_of(icalcomponent* component, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(component, kind);
    if (p == nullptr) return std::nullopt;
    const char* value = nullptr;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY: value = icalproperty_get_summary(p); break;
    case ICAL_DESCRIPTION_PROPERTY: value = icalproperty_get_description(p); break;
    case ICAL_URL_PROPERTY: value = icalproperty_get_url(p); break;
    case ICAL_UID_PROPERTY: value = icalproperty_get_uid(p); break;
    default: break;
    }
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The text as an iCalendar TEXT value can hold it and a reader sees it: no control characters
// (C0, DEL and C1 alike) but tab and line feed.
std::string shown_text(std::string_view text) { return text::without_controls(text, U"\t\n"); }

// The text as a property reads back: the library drops blanks and tabs at both ends of a value,
// and a property left without a value becomes an error line in its place. So what is written
// is trimmed already, and an empty value is written as no property at all (nothing).
std::optional<std::string> written_value(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, first);
    return text;
}

std::optional<std::string> shown_notes(std::string_view text) { return written_value(shown_text(text)); }

// A title with nothing to show (no character that shows: controls, blanks, zero-width and
// direction marks...) shows a fixed summary, so that the event keeps a title in every calendar
// program.
std::optional<std::string> shown_title(std::string_view text) {
    auto value = written_value(shown_text(text));
    if (!value || !text::has_visible_character(*value)) return kUntitledSummary;
    return value;
}

// The text as a URI can hold it: every byte outside the URI characters percent-encoded.
std::string shown_url(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        bool plain = std::isalnum(u) || (u != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=", u) != nullptr) ||
                     (u == '%' && i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2]));
        if (plain) {
            out += static_cast<char>(u);
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::optional<std::string> shown_link(std::string_view text) { return written_value(shown_url(text)); }

// The seconds as microseconds, held at the ends of the range instead of overflowing.
Micros saturated_micros(std::int64_t seconds) {
    constexpr std::int64_t kLimit = std::numeric_limits<Micros>::max() / 1000000;
    if (seconds > kLimit) return std::numeric_limits<Micros>::max();
    if (seconds < -kLimit) return std::numeric_limits<Micros>::min();
    return seconds * 1000000;
}

Micros micros_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) return 0;
    icaltimezone* zone = const_cast<icaltimezone*>(time.zone);
    return saturated_micros(
        static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, zone ? zone : icaltimezone_get_utc_timezone())));
}

bool same_fields(const icaltimetype& a, const icaltimetype& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.is_date == b.is_date;
}

std::optional<Micros> parse_micros(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, text[i] - '0', &value))
            return std::nullopt;
    }
    return text[0] == '-' ? -value : value;
}

// Whole seconds, rounded down.
std::int64_t whole_seconds(Micros micros) {
    std::int64_t seconds = micros / 1000000;
    if (micros % 1000000 < 0) --seconds;
    return seconds;
}

icaltimetype utc_time_of_seconds(std::int64_t seconds) {
    constexpr std::int64_t kLastWritable = kLastCalendarInstant / 1000000;
    constexpr std::int64_t kFirstWritable = -62167219200;  // 0000-01-01T00:00:00Z
    if (seconds > kLastWritable) seconds = kLastWritable;
    if (seconds < kFirstWritable) seconds = kFirstWritable;
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

// The instant as the DTSTART value written for it: whole seconds, rounded down, held within
// the years the library writes (a sync writes only the years 0001 to 3000).
icaltimetype utc_time(Micros micros) { return utc_time_of_seconds(whole_seconds(micros)); }

// The DTEND value written for an event: as DTSTART, but always at least a second after the
// written start (an end in the start's second would make DTEND equal DTSTART, which no
// event may have).
icaltimetype end_time(Micros start, Micros end) {
    const std::int64_t first = whole_seconds(start);
    std::int64_t seconds = whole_seconds(end);
    if (seconds <= first) seconds = first + 1;
    return utc_time_of_seconds(seconds);
}

using Shown = std::optional<std::string> (*)(std::string_view);

// The property's text, or the exact text kept beside it while the property (or its absence)
// still shows it.
std::optional<std::string> exact_text(icalcomponent* vevent, icalproperty_kind kind, const char* exact_name,
                                      Shown shown) {
    auto value = text_of(vevent, kind);
    if (auto exact = x_value(vevent, exact_name)) {
        auto decoded = base64_decode(*exact);
        if (decoded && shown(*decoded) == value) return decoded;
    }
    return value;
}

// The instant of the written value, or the exact instant kept beside it while the value is the
// one written for it (`written_for`).
template <class WrittenFor>
Micros exact_instant(icalcomponent* vevent, icaltimetype written, const char* exact_name, WrittenFor written_for) {
    if (auto exact = x_value(vevent, exact_name)) {
        auto micros = parse_micros(*exact);
        if (micros && same_fields(written_for(*micros), written)) return *micros;
    }
    return micros_of(written);
}

CalendarEvent read_event(icalcomponent* vevent, const std::string& handle, const std::string& calendar_handle) {
    CalendarEvent event;
    event.handle = handle;
    event.calendar_handle = calendar_handle;
    event.title = exact_text(vevent, ICAL_SUMMARY_PROPERTY, kExactTitleProperty, shown_title);
    // A summary of its own that shows nothing (another program's, or one written before such
    // titles were written as "Untitled task") counts as none, so that the next sync writes it.
    if (event.title && !text::has_visible_character(*event.title) &&
        text_of(vevent, ICAL_SUMMARY_PROPERTY) == event.title)
        event.title.reset();
    event.notes = exact_text(vevent, ICAL_DESCRIPTION_PROPERTY, kExactNotesProperty, shown_notes);
    event.url = exact_text(vevent, ICAL_URL_PROPERTY, kExactUrlProperty, shown_link);
    icaltimetype start = icalcomponent_get_dtstart(vevent);
    event.start = exact_instant(vevent, start, kExactStartProperty, utc_time);
    icaltimetype end = icalcomponent_get_dtend(vevent);
    const Micros written_start = event.start;
    event.end = icaltime_is_null_time(end) ? event.start
                                           : exact_instant(vevent, end, kExactEndProperty, [written_start](Micros m) {
                                                 return end_time(written_start, m);
                                             });
    event.time_zone = x_value(vevent, kTimeZoneProperty).value_or("");
    return event;
}

// Writes the property as it can hold the text (none when it has nothing to show), and the exact
// text beside it when they differ.
void write_text(icalcomponent* vevent, icalproperty_kind kind, const std::optional<std::string>& text,
                const char* exact_name, Shown shown, icalproperty* (*make)(const char*)) {
    if (!text) {
        remove_all(vevent, kind);
        remove_x(vevent, exact_name);
        return;
    }
    const std::optional<std::string> value = shown(*text);
    replace(vevent, kind, value ? made(make(value->c_str())) : nullptr);
    if (value != *text && !text->empty()) set_x(vevent, exact_name, base64_encode(*text));
    else remove_x(vevent, exact_name);
}

void write_event(icalcomponent* vevent, const CalendarEvent& event) {
    replace(vevent, ICAL_DTSTAMP_PROPERTY,
            made(icalproperty_new_dtstamp(utc_time(static_cast<Micros>(std::time(nullptr)) * 1000000))));
    write_text(vevent, ICAL_SUMMARY_PROPERTY, event.title, kExactTitleProperty, shown_title, icalproperty_new_summary);
    write_text(vevent, ICAL_DESCRIPTION_PROPERTY, event.notes, kExactNotesProperty, shown_notes,
               icalproperty_new_description);
    write_text(vevent, ICAL_URL_PROPERTY, event.url, kExactUrlProperty, shown_link, icalproperty_new_url);
    replace(vevent, ICAL_DTSTART_PROPERTY, made(icalproperty_new_dtstart(utc_time(event.start))));
    replace(vevent, ICAL_DTEND_PROPERTY, made(icalproperty_new_dtend(end_time(event.start, event.end))));
    set_x(vevent, kExactStartProperty, std::to_string(event.start));
    set_x(vevent, kExactEndProperty, std::to_string(event.end));
    if (event.time_zone.empty()) remove_x(vevent, kTimeZoneProperty);
    else set_x(vevent, kTimeZoneProperty, event.time_zone);
}

// The calendar as iCalendar text; none when the library ran short of memory on the way.
std::optional<std::string> serialise(icalcomponent* root) {
    begin_library_work();
    char* text = made(icalcomponent_as_ical_string_r(root));
    if (text == nullptr || !library_work_complete()) {
        icalmemory_free_buffer(text);
        return std::nullopt;
    }
    std::string out = text;
    icalmemory_free_buffer(text);
    return out;
}

std::optional<std::string> read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

}  // namespace

// ---- folder and files ----------------------------------------------------------------

std::string default_calendar_folder() {
    return xdg_folder(env_value("XDG_DATA_HOME"), env_value("HOME").value_or(""), "/.local/share") +
           "/norvanta/calendars";
}

Status ensure_private_folder(const std::string& folder) {
    std::error_code error;
    fs::path path(folder);
    if (fs::is_directory(path, error)) return ok_status();
    fs::path partial;
    for (const auto& part : path) {
        partial /= part;
        if (fs::exists(partial, error)) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return fail(system_error("Failed to create " + partial.string(), errno));
    }
    return ok_status();
}

CalendarFolderLock::CalendarFolderLock(const std::string& folder) {
    static std::mutex process_lock;
    guard_ = std::unique_lock<std::mutex>(process_lock);
    fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
}

CalendarFolderLock::~CalendarFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

// ---- the store -----------------------------------------------------------------------

IcsStore::IcsStore(std::string folder) : folder_(std::move(folder)) { load(); }

IcsStore::~IcsStore() {
    for (auto& file : files_)
        if (file->root != nullptr) icalcomponent_free(file->root);
}

// A temporary file of `write_file_atomically` for a calendar file: ".<name>.ics.XXXXXX".
static bool is_calendar_temp_file(const std::string& name) {
    if (name.size() < 13 || name.front() != '.') return false;
    auto dot = name.rfind('.');
    return dot != std::string::npos && name.size() - dot == 7 && name.compare(dot - 4, 4, ".ics") == 0;
}

void IcsStore::load() {
    std::error_code error;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const auto& path = entry.path();
        // Syncs hold the folder while they write: a temporary file found now was left by
        // a write that never finished.
        if (is_calendar_temp_file(path.filename().string()) && entry.is_regular_file(error)) {
            fs::remove(path, error);
            continue;
        }
        if (path.extension() == ".ics" && path.filename().string().front() != '.' && entry.is_regular_file(error))
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        auto text = read_whole_file(path.string());
        if (!text) continue;
        begin_library_work();
        icalcomponent* root = icalparser_parse_string(text->c_str());
        if (!library_work_complete()) {
            // Read in part, the file would be taken for another calendar, or written back short.
            if (root != nullptr) icalcomponent_free(root);
            loaded_ = fail(kNoMemoryMessage);
            return;
        }
        if (root == nullptr) continue;
        if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
            icalcomponent_free(root);
            continue;
        }
        // The library notes what it could not read as error properties; written back, they would
        // pile up in the file with every write.
        icalcomponent_strip_errors(root);
        auto file = std::make_unique<CalendarFile>();
        file->path = path.string();
        file->root = root;
        file->info.handle = path.filename().string();
        file->info.identifier = x_value(root, kCalendarIdProperty);
        file->info.title = x_value(root, kCalendarNameProperty);
        struct stat st {};
        bool owner_writable = ::stat(file->path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
        auto read_only = x_value(root, kReadOnlyProperty);
        file->info.allows_modifications = owner_writable && !(read_only && *read_only == "TRUE");
        file->info.source = kLocalSource;
        files_.push_back(std::move(file));
    }
}

IcsStore::CalendarFile* IcsStore::file_for(const std::string& calendar_handle) {
    for (auto& file : files_)
        if (file->info.handle == calendar_handle) return file.get();
    return nullptr;
}

std::vector<CalendarInfo> IcsStore::calendars() {
    std::vector<CalendarInfo> out;
    for (const auto& file : files_) out.push_back(file->info);
    return out;
}

std::vector<CalendarSource> IcsStore::sources() { return {kLocalSource}; }

std::optional<CalendarInfo> IcsStore::default_calendar() { return std::nullopt; }

Result<CalendarInfo> IcsStore::create_calendar(const std::string& title, const CalendarSource& source) {
    if (source.id != kLocalSource.id) return fail("Unknown calendar source");
    std::string id = random_uuid();
    begin_library_work();
    icalcomponent* root = made(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    if (root == nullptr) return fail(kNoMemoryMessage);
    icalcomponent_add_property(root, made(icalproperty_new_version("2.0")));
    icalcomponent_add_property(root, made(icalproperty_new_prodid("-//Norvanta//Calendar Mirror//EN")));
    set_x(root, kCalendarNameProperty, title);
    set_x(root, kCalendarIdProperty, id);
    const bool complete = library_work_complete();
    std::optional<std::string> text = complete ? serialise(root) : std::nullopt;
    if (!text) {
        icalcomponent_free(root);
        return fail(kNoMemoryMessage);
    }
    auto file = std::make_unique<CalendarFile>();
    file->path = folder_ + "/" + id + ".ics";
    file->root = root;
    auto written = write_file_atomically(file->path, *text);
    if (!written) {
        icalcomponent_free(root);
        return written.failure();
    }
    file->info.handle = id + ".ics";
    file->info.identifier = id;
    file->info.title = title;
    file->info.allows_modifications = true;
    file->info.source = kLocalSource;
    CalendarInfo info = file->info;
    files_.push_back(std::move(file));
    return info;
}

std::vector<CalendarEvent> IcsStore::events(const CalendarInfo& calendar) {
    std::vector<CalendarEvent> out;
    CalendarFile* file = file_for(calendar.handle);
    if (file == nullptr) return out;
    std::size_t index = 0;
    for (auto* vevent = icalcomponent_get_first_component(file->root, ICAL_VEVENT_COMPONENT); vevent != nullptr;
         vevent = icalcomponent_get_next_component(file->root, ICAL_VEVENT_COMPONENT)) {
        std::string handle = file->info.handle + "#" + std::to_string(index++);
        event_components_[handle] = vevent;
        out.push_back(read_event(vevent, handle, file->info.handle));
    }
    return out;
}

CalendarEvent IcsStore::new_event() {
    CalendarEvent event;
    event.handle = "new#" + random_uuid();
    return event;
}

Status IcsStore::stage_save(const CalendarEvent& event) {
    CalendarFile* file = file_for(event.calendar_handle);
    if (file == nullptr) return fail("The event's calendar does not exist");
    if (!file->info.allows_modifications) return fail("The calendar is read-only");
    staged_.push_back(Change{false, event});
    return ok_status();
}

Status IcsStore::stage_remove(const CalendarEvent& event) {
    CalendarFile* file = file_for(event.calendar_handle);
    if (file == nullptr || event_components_.count(event.handle) == 0) return fail("The event does not exist");
    if (!file->info.allows_modifications) return fail("The calendar is read-only");
    staged_.push_back(Change{true, event});
    return ok_status();
}

Status IcsStore::commit() {
    begin_library_work();
    for (const auto& change : staged_) {
        CalendarFile* file = file_for(change.event.calendar_handle);
        if (file == nullptr) return fail("The event's calendar does not exist");
        auto found = event_components_.find(change.event.handle);
        if (change.remove) {
            if (found == event_components_.end()) continue;
            icalcomponent_remove_component(file->root, found->second);
            icalcomponent_free(found->second);
            event_components_.erase(found);
        } else if (found != event_components_.end()) {
            write_event(found->second, change.event);
        } else {
            icalcomponent* vevent = made(icalcomponent_new(ICAL_VEVENT_COMPONENT));
            if (vevent == nullptr) return fail(kNoMemoryMessage);
            icalcomponent_add_property(vevent, made(icalproperty_new_uid(random_uuid().c_str())));
            write_event(vevent, change.event);
            icalcomponent_add_component(file->root, vevent);
            event_components_[change.event.handle] = vevent;
        }
        file->dirty = true;
    }
    staged_.clear();
    if (!library_work_complete()) return fail(kNoMemoryMessage);
    // Every file's text first: a short of memory then writes none of them.
    std::vector<std::pair<CalendarFile*, std::string>> texts;
    for (auto& file : files_) {
        if (!file->dirty) continue;
        auto text = serialise(file->root);
        if (!text) return fail(kNoMemoryMessage);
        texts.emplace_back(file.get(), std::move(*text));
    }
    for (auto& [file, text] : texts) {
        auto written = write_file_atomically(file->path, text);
        if (!written) return written;
        file->dirty = false;
    }
    return ok_status();
}

}  // namespace norvanta::calendar
