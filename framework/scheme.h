// The app's own secure scheme norvanta-app://localhost/, served from the asset table.
#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <string_view>

#include "core/result.h"
#include "framework/context.h"

namespace norvanta::framework {

// Registers the scheme with the web engine (secure, CORS-enabled, host syntax). Must run
// before the toolkit application is created; later calls do nothing.
void register_app_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using Serve = std::function<Result<ServedAsset>(std::string_view request_path)>;
    explicit AssetSchemeHandler(Serve serve, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    Serve serve_;
};

}  // namespace norvanta::framework
