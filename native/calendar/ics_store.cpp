#include "native/calendar/ics_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libical/ical.h>

#include <algorithm>
#include <cerrno>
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
constexpr const char* kExactNotesProperty = "X-NORVANTA-NOTES";  // base64, when the notes hold a CR
constexpr const char* kTimeZoneProperty = "X-NORVANTA-TIME-ZONE";
const CalendarSource kLocalSource{"local", SourceType::Local};

std::string system_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// ---- small encoders ---------------------------------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64_encode(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i + 2 < bytes.size()) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
        i += 3;
    }
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kBase64[(v >> 18) & 63], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const char* at = std::strchr(kBase64, c);
        if (at == nullptr || c == '\0') return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string random_uuid() {
    unsigned char bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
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
    icalproperty* p = icalproperty_new_x(value.c_str());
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

std::string without_cr(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

Micros micros_of(icaltimetype time) {
    if (icaltime_is_null_time(time)) return 0;
    icaltimezone* zone = const_cast<icaltimezone*>(time.zone);
    return static_cast<Micros>(icaltime_as_timet_with_zone(time, zone ? zone : icaltimezone_get_utc_timezone())) *
           1000000;
}

icaltimetype utc_time(Micros micros) {
    // Whole seconds, rounded down.
    Micros seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

CalendarEvent read_event(icalcomponent* vevent, const std::string& handle, const std::string& calendar_handle) {
    CalendarEvent event;
    event.handle = handle;
    event.calendar_handle = calendar_handle;
    event.title = text_of(vevent, ICAL_SUMMARY_PROPERTY);
    event.notes = text_of(vevent, ICAL_DESCRIPTION_PROPERTY);
    // Line breaks of iCalendar text lose their CR; the exact notes are kept beside
    // them and used while they still match the description.
    if (auto exact = x_value(vevent, kExactNotesProperty)) {
        auto decoded = base64_decode(*exact);
        if (decoded && event.notes && without_cr(*decoded) == *event.notes) event.notes = *decoded;
    }
    event.url = text_of(vevent, ICAL_URL_PROPERTY);
    event.start = micros_of(icalcomponent_get_dtstart(vevent));
    icaltimetype end = icalcomponent_get_dtend(vevent);
    event.end = icaltime_is_null_time(end) ? event.start : micros_of(end);
    event.time_zone = x_value(vevent, kTimeZoneProperty).value_or("");
    return event;
}

void write_event(icalcomponent* vevent, const CalendarEvent& event) {
    replace(vevent, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(utc_time(static_cast<Micros>(std::time(nullptr)) * 1000000)));
    replace(vevent, ICAL_SUMMARY_PROPERTY, event.title ? icalproperty_new_summary(event.title->c_str()) : nullptr);
    if (event.notes) {
        replace(vevent, ICAL_DESCRIPTION_PROPERTY, icalproperty_new_description(without_cr(*event.notes).c_str()));
        if (event.notes->find('\r') != std::string::npos)
            set_x(vevent, kExactNotesProperty, base64_encode(*event.notes));
        else
            remove_x(vevent, kExactNotesProperty);
    } else {
        remove_all(vevent, ICAL_DESCRIPTION_PROPERTY);
        remove_x(vevent, kExactNotesProperty);
    }
    replace(vevent, ICAL_URL_PROPERTY, event.url ? icalproperty_new_url(event.url->c_str()) : nullptr);
    replace(vevent, ICAL_DTSTART_PROPERTY, icalproperty_new_dtstart(utc_time(event.start)));
    replace(vevent, ICAL_DTEND_PROPERTY, icalproperty_new_dtend(utc_time(event.end)));
    if (event.time_zone.empty())
        remove_x(vevent, kTimeZoneProperty);
    else
        set_x(vevent, kTimeZoneProperty, event.time_zone);
}

std::string serialise(icalcomponent* root) {
    char* text = icalcomponent_as_ical_string_r(root);
    std::string out = text != nullptr ? text : "";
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
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/norvanta/calendars";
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

Status write_file_atomically(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(system_error("Failed to write " + path, errno));
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            int code = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(name.data());
            return fail(system_error("Failed to write " + path, code));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        ::unlink(name.data());
        return fail(system_error("Failed to write " + path, code));
    }
    ::close(fd);
    if (::rename(name.data(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(name.data());
        return fail(system_error("Failed to write " + path, code));
    }
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok_status();
}

CalendarFolderLock::CalendarFolderLock(const std::string& folder) {
    static std::mutex process_lock;
    guard_ = std::unique_lock<std::mutex>(process_lock);
    fd_ = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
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

void IcsStore::load() {
    std::error_code error;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const auto& path = entry.path();
        if (path.extension() == ".ics" && path.filename().string().front() != '.' && entry.is_regular_file(error))
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        auto text = read_whole_file(path.string());
        if (!text) continue;
        icalcomponent* root = icalparser_parse_string(text->c_str());
        if (root == nullptr) continue;
        if (icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
            icalcomponent_free(root);
            continue;
        }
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
    icalcomponent* root = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(root, icalproperty_new_version("2.0"));
    icalcomponent_add_property(root, icalproperty_new_prodid("-//Norvanta//Calendar Mirror//EN"));
    set_x(root, kCalendarNameProperty, title);
    set_x(root, kCalendarIdProperty, id);
    auto file = std::make_unique<CalendarFile>();
    file->path = folder_ + "/" + id + ".ics";
    file->root = root;
    auto written = write_file_atomically(file->path, serialise(root));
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
            icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
            icalcomponent_add_property(vevent, icalproperty_new_uid(random_uuid().c_str()));
            write_event(vevent, change.event);
            icalcomponent_add_component(file->root, vevent);
            event_components_[change.event.handle] = vevent;
        }
        file->dirty = true;
    }
    staged_.clear();
    for (auto& file : files_) {
        if (!file->dirty) continue;
        auto written = write_file_atomically(file->path, serialise(file->root));
        if (!written) return written;
        file->dirty = false;
    }
    return ok_status();
}

}  // namespace norvanta::calendar
