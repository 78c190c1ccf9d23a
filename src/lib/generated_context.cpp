/*
 * Copies the compiled-in configuration into the values the framework starts from, decodes the
 * window icon and connects the permission and asset look-ups. The configuration's texts become
 * strings the context owns. The look-ups are callbacks that consult the configuration when they
 * are called, not while the context is built.
 */
#include "lib/generated_context.h"

#include "config/app_config.h"
#include "config/assets.h"
#include "config/permissions.h"
#include "config/content_policy.h"
#include "framework/http/answer_body_route.h"

#include <QImage>

namespace norvanta {
namespace {

// The default window icon (the 32 x 32 image) as RGBA pixels; none when it cannot be decoded.
std::optional<framework::RgbaIcon> default_window_icon() {
    std::string_view png = config::default_window_icon_png();
    QImage image;
    if (png.empty() ||
        !image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"))
        return std::nullopt;
    // The decoded image may have another pixel format; from here on a pixel is four bytes in the
    // order R, G, B, A, which the row copy below relies on.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    framework::RgbaIcon icon;
    icon.width = image.width();
    icon.height = image.height();
    // The cast widens the first factor so that the product is not computed in int; 32 x 32 pixels
    // need 4096 bytes.
    icon.rgba.reserve(static_cast<std::size_t>(icon.width) * icon.height * 4);
    // Each row adds exactly width * 4 bytes (128 for 32 pixels), so the result is tightly packed
    // whatever the image's line stride is.
    for (int y = 0; y < image.height(); ++y)
        icon.rgba.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                         static_cast<std::size_t>(image.width()) * 4);
    return icon;
}

}  // namespace

framework::AppContext create_generated_context() {
    const config::AppConfig& cfg = config::app_config();
    framework::AppContext context;
    context.product_name = std::string(cfg.product_name);
    context.version = std::string(cfg.version_text);
    context.identifier = std::string(cfg.identifier);
    context.package_name = std::string(cfg.package.package_name);

    framework::WindowSpec window;
    window.label = std::string(cfg.window.label);
    window.page = std::string(cfg.window.page);
    window.title = std::string(cfg.window.title);
    window.width = cfg.window.width;
    window.height = cfg.window.height;
    window.min_width = cfg.window.min_width;
    window.min_height = cfg.window.min_height;
    window.centered = cfg.window.centered;
    window.visible = cfg.window.visible;
    context.windows.push_back(std::move(window));
    // An icon that cannot be decoded leaves this empty and does not stop the launch; setup_app
    // then logs a warning.
    context.default_window_icon = default_window_icon();

    context.module_command_allowed = [](std::string_view key) { return config::module_command_allowed(key); };
    context.http_url_allowed = [](std::string_view url) { return config::http_url_allowed(url); };
    // The port is asked for at each request and not once here, so a value that becomes known after
    // the context is built still counts. It is set before the look-up, whose result may depend on
    // it.
    context.serve_asset = [](std::string_view path) -> Result<framework::ServedAsset> {
        // The pages may read the http module's answer bodies from its loopback route's port.
        config::set_answer_body_port(framework::answer_body_route_port());
        auto asset = assets::serve_asset(path);
        if (!asset) return asset.failure();
        return framework::ServedAsset{std::move(asset->bytes), std::move(asset->content_type)};
    };
    return context;
}

}  // namespace norvanta
