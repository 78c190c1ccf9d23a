#include "framework/scheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace norvanta::framework {

void register_app_scheme() {
    static bool done = false;
    if (done) return;
    done = true;
    QWebEngineUrlScheme scheme(QByteArray(kAppScheme.data(), qsizetype(kAppScheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(Serve serve, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), serve_(std::move(serve)) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QByteArray method = job->requestMethod();
    if (url.host() != QLatin1String(kAppHost.data(), qsizetype(kAppHost.size())) || url.port() != -1 ||
        (method != "GET" && method != "HEAD")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The path as sent (still percent-encoded): the asset table decodes it itself.
    const std::string path = url.path(QUrl::FullyEncoded).toStdString();
    auto asset = serve_ ? serve_(path) : Result<ServedAsset>(fail("asset not found: " + path));
    if (!asset) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(asset->bytes));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(asset->content_type), buffer);
}

}  // namespace norvanta::framework
