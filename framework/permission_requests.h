// Answers the web engine's permission requests for a page: the app's own origin may capture
// the microphone and the camera; nothing else is granted.
#pragma once

#include <string_view>

class QWebEnginePage;

namespace norvanta::framework {

enum class MediaFeature { AudioCapture, VideoCapture, AudioVideoCapture, Other };

/** Whether a page of the origin (scheme, host, port; -1 = none) may use the feature. */
bool grant_feature(std::string_view scheme, std::string_view host, int port, MediaFeature feature);

/** Answers every permission request of the page, now and later. */
void install_permission_requests(QWebEnginePage* page);

}  // namespace norvanta::framework
