#include "framework/blob_saves.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <map>

namespace norvanta::framework {

namespace {

// How long a save may take to start before it counts as failed (a Blob the engine no longer
// knows starts no download at all).
constexpr int kStartTimeoutMs = 30000;

struct PendingSave {
    QString folder;
    std::function<void(Result<QString>)> done;
    QPointer<QTimer> timeout;
};

// The saves asked for on one profile and not started yet, by URL; a child of the profile, made
// on its first save, which takes the profile's download requests.
class BlobSaves : public QObject {
public:
    explicit BlobSaves(QWebEngineProfile* profile) : QObject(profile) {
        setObjectName(QStringLiteral("norvanta-blob-saves"));
        connect(profile, &QWebEngineProfile::downloadRequested, this, &BlobSaves::take);
    }

    static BlobSaves& of(QWebEngineProfile* profile) {
        if (auto* saves =
                profile->findChild<BlobSaves*>(QStringLiteral("norvanta-blob-saves"), Qt::FindDirectChildrenOnly))
            return *saves;
        return *new BlobSaves(profile);
    }

    void add(const QString& url, PendingSave save) { pending_[key(QUrl(url))] = std::move(save); }

    // Ends a save that did not start in time.
    void give_up(const QString& url) {
        auto it = pending_.find(key(QUrl(url)));
        if (it == pending_.end()) return;
        auto done = std::move(it->second.done);
        pending_.erase(it);
        done(fail("the request's body could not be read: its save did not start"));
    }

private:
    static QString key(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

    // A download that is one of the saves goes into its folder under a name of its own; any
    // other download is left alone (not accepted, the engine drops it).
    void take(QWebEngineDownloadRequest* download) {
        auto it = pending_.find(key(download->url()));
        if (it == pending_.end()) return;
        PendingSave save = std::move(it->second);
        pending_.erase(it);
        if (save.timeout) save.timeout->deleteLater();
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".body");
        download->setDownloadDirectory(save.folder);
        download->setDownloadFileName(name);
        const QString path = QDir(save.folder).filePath(name);
        connect(
            download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [download, path, done = std::move(save.done)] {
                if (!download->isFinished()) return;
                if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
                    done(path);
                    return;
                }
                QFile::remove(path);
                done(fail("the request's body could not be read: " + download->interruptReasonString().toStdString()));
            });
        download->accept();
    }

    std::map<QString, PendingSave> pending_;
};

}  // namespace

bool prepare_save_folder(const QString& folder) {
    static QString emptied;
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) return false;
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    if (emptied != folder) {
        emptied = folder;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(name);
    }
    return true;
}

bool is_own_object_url(const QString& url, const QString& origin) {
    const QString prefix = QStringLiteral("blob:") + origin + QLatin1Char('/');
    if (origin.isEmpty() || !url.startsWith(prefix) || url.size() == prefix.size()) return false;
    // The id only: no further path, query or fragment, nothing to escape.
    for (qsizetype i = prefix.size(); i < url.size(); ++i) {
        const QChar c = url.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-')) return false;
    }
    return true;
}

void save_page_blob(QWebEnginePage& page, const QString& url, const QString& folder,
                    std::function<void(Result<QString>)> done) {
    if (!prepare_save_folder(folder)) {
        done(fail("the request's body could not be read: no private folder for it"));
        return;
    }
    BlobSaves& saves = BlobSaves::of(page.profile());
    auto* timeout = new QTimer(&saves);
    timeout->setSingleShot(true);
    QObject::connect(timeout, &QTimer::timeout, &saves, [saves = QPointer<BlobSaves>(&saves), url, timeout] {
        timeout->deleteLater();
        if (saves) saves->give_up(url);
    });
    saves.add(url, PendingSave{folder, std::move(done), timeout});
    timeout->start(kStartTimeoutMs);
    page.download(QUrl(url));
}

}  // namespace norvanta::framework
