#include "framework/permission_requests.h"

#include <QUrl>
#include <QWebEnginePage>

#include "framework/context.h"

namespace norvanta::framework {

bool grant_feature(std::string_view scheme, std::string_view host, int port, MediaFeature feature) {
    if (feature == MediaFeature::Other) return false;
    return scheme == kAppScheme && host == kAppHost && port == -1;
}

namespace {

MediaFeature media_feature(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::MediaAudioCapture: return MediaFeature::AudioCapture;
    case QWebEnginePage::MediaVideoCapture: return MediaFeature::VideoCapture;
    case QWebEnginePage::MediaAudioVideoCapture: return MediaFeature::AudioVideoCapture;
    default: return MediaFeature::Other;
    }
}

}  // namespace

void install_permission_requests(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         const bool granted = grant_feature(origin.scheme().toLower().toStdString(),
                                                            origin.host().toLower().toStdString(), origin.port(),
                                                            media_feature(feature));
                         page->setFeaturePermission(origin, feature,
                                                    granted ? QWebEnginePage::PermissionGrantedByUser
                                                            : QWebEnginePage::PermissionDeniedByUser);
                     });
}

}  // namespace norvanta::framework
