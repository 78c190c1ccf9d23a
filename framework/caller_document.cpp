/*
 * Lets a module run a script in the calling document or save one of its Blobs. Both finish
 * asynchronously, so the generation is checked before the work starts and again before a result is
 * handed over. The Blob path also derives the page's origin and the target folder before it passes
 * the save on.
 */
#include "framework/caller_document.h"

#include <QFile>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "framework/blob_saves.h"

namespace norvanta::framework {

void run_in_document(const QPointer<PageBridge>& page, std::uint64_t generation, const std::string& script,
                     std::function<void(ScriptResult)> done) {
    if (!is_current_document(page, generation) || !page->page()) return;
    page->page()->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld,
                                [page, generation, done = std::move(done)](const QVariant& value) {
                                    // The page may have changed document while the script ran; its
                                    // value then belongs to nobody and done is not called.
                                    if (!is_current_document(page, generation)) return;
                                    ScriptResult result;
                                    if (value.typeId() == QMetaType::QByteArray) {
                                        const QByteArray bytes = value.toByteArray();
                                        // The explicit length keeps zero bytes inside the data,
                                        // which a plain C string would be cut at.
                                        result.bytes.emplace(bytes.constData(), std::size_t(bytes.size()));
                                    } else {
                                        // Values that Qt cannot turn into a string, such as an
                                        // object, arrive as empty text.
                                        result.text = value.toString().toStdString();
                                    }
                                    done(std::move(result));
                                });
}

QString request_bodies_folder(const QWebEngineProfile& profile) {
    const QString cache = profile.cachePath();
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/request-bodies");
}

void save_in_document(const QPointer<PageBridge>& page, std::uint64_t generation, const std::string& url,
                      std::function<void(Result<std::string>)> done) {
    if (!is_current_document(page, generation) || !page->page()) return;
    QWebEnginePage& web = *page->page();
    const QString origin =
        web.url()
            .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded);
    const QString blob_url = QString::fromStdString(url);
    if (!is_own_object_url(blob_url, origin)) {
        done(fail("invalid body URL: not an object URL of the page"));
        return;
    }
    const QString folder = request_bodies_folder(*web.profile());
    // An empty path must not reach the save, which would otherwise work on a folder nobody chose.
    if (folder.isEmpty()) {
        done(fail("the request's body could not be read: the profile keeps no files"));
        return;
    }
    save_page_blob(web, blob_url, folder, [page, generation, done = std::move(done)](Result<QString> saved) {
        if (!saved) {
            done(saved.failure());
            return;
        }
        // Too late for the document that asked: the file is nobody's.
        if (!is_current_document(page, generation)) {
            // The caller normally removes the file, but done does not run here, so it has to be
            // deleted on the spot.
            QFile::remove(*saved);
            return;
        }
        done(saved->toStdString());
    });
}

}  // namespace norvanta::framework
