/*
 * Renames the device in config.json by reading the whole document, changing one member and writing
 * everything back, which keeps the members this code knows nothing about. The document passes from
 * config_with_device_name through encode_config to write_config_file. update_local_device_name
 * runs them in that order and stops at the first failure, so the file is not replaced unless the
 * complete new text exists.
 */
#include "agent/device_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "agent/agentd_launch.h"
#include "agent/home.h"
#include "agent/text_util.h"
#include "core/peer_json.h"

namespace norvanta::agent {
namespace {

bool non_empty_string(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

// "config.json" gives ".", "/config.json" gives "/" and "/a/b" gives "/a".
std::string parent_folder(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may accept fewer bytes than asked for, so the loop continues from done, and it tries again
// when a signal interrupts the call.
Status write_all_fd(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        done += static_cast<std::size_t>(wrote);
    }
    return ok_status();
}

}  // namespace

Result<Json> config_with_device_name(const std::optional<std::string>& config_text, const std::string& name) {
    auto parsed = read_home_json(config_text ? *config_text : std::string("{}"));
    // Missing, malformed or non-object text is treated as an empty document. That gains an empty
    // device section below and so ends as "device_not_configured".
    Json document = parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
    auto device = document.find("device");
    if (device == document.end()) device = document.emplace("device", Json::object()).first;
    if (!device->is_object()) return fail("device_config_invalid");
    if (!non_empty_string(*device, "serverUrl") || !non_empty_string(*device, "deviceId") ||
        !non_empty_string(*device, "deviceToken"))
        return fail("device_not_configured");
    (*device)["name"] = name;
    return document;
}

Result<std::string> encode_config(const Json& document) {
    try {
        // The strict handler throws on a string that is not valid UTF-8; the exception is turned
        // into a failure here and does not reach the caller.
        return document.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
        return fail(std::string("config_encode_failed:") + e.what());
    }
}

Status write_config_file(const std::string& path, const std::string& bytes) {
    const std::string folder = parent_folder(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("config_dir_create_failed:" + os_error_text(error.value()));

    // It has to be in the target's own folder because rename cannot cross file systems. mkostemp
    // overwrites the six X characters in place, so temp holds the real name afterwards.
    std::string temp = join_path(folder, ".config.json.XXXXXX");
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail("config_write_failed:" + os_error_text(errno));
    // The error number comes in by value, since close and unlink may change errno before the
    // message is built.
    auto discard = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("config_write_failed:" + os_error_text(err));
    };
    // Done before the first byte is written, because the document contains the device token.
    // Unlike a mode given at creation, fchmod is not affected by the umask.
    if (::fchmod(fd, 0600) != 0) return discard(errno);
    if (auto written = write_all_fd(fd, bytes); !written) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("config_write_failed:" + written.error());
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) return discard(errno);
    // A descriptor must not be closed again after a failed close, so this branch only unlinks and
    // does not use discard.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("config_write_failed:" + os_error_text(err));
    }
    // Up to this point the old file is untouched; readers see either the old content or the new.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail("config_write_failed:" + os_error_text(err));
    }
    return ok_status();
}

Result<Json> update_local_device_name(const std::string& name) {
    const std::string trimmed = trim_white_space(name);
    // Checked before any file is read, so a blank name is refused whatever state the configuration
    // is in.
    if (trimmed.empty()) return fail("device_name_required");
    const std::string path = agent_config_path();
    auto document = config_with_device_name(read_file_bytes(path), trimmed);
    if (!document) return document.failure();
    auto encoded = encode_config(*document);
    if (!encoded) return encoded.failure();
    if (auto written = write_config_file(path, *encoded); !written) return written.failure();
    Json reply = Json::object();
    reply["name"] = trimmed;
    reply["ok"] = true;
    return reply;
}

}  // namespace norvanta::agent
