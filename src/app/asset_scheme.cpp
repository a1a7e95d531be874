/*
 * Registers the application's custom scheme and serves its requests from the embedded asset table.
 * Each request must come from the application's origin and use GET. The asset is found by its
 * decoded path and decompressed anew on every request. The reply's type is derived from that same
 * path.
 */
#include "app/asset_scheme.h"

#include "app/asset_decoding.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace app {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(core::app_scheme.data(), core::app_scheme.size()));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure so the page counts as a secure context; CORS so module scripts load from it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Port -1 means the address names no port, so an explicit port or user info such as user@ in front
// of the host counts as another origin.
bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(core::app_scheme.data(), core::app_scheme.size()) &&
           url.host() == QLatin1String(core::app_host.data(), core::app_host.size()) &&
           url.port() == -1 && url.userInfo().isEmpty();
}

AssetSchemeHandler::AssetSchemeHandler(core::EmbeddedAssetTable assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (!is_app_origin(url)) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    // Anything but a plain read is refused before the table is searched.
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Fully decoded, an escaped request such as /a%20b.js is looked up as /a b.js.
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    const core::EmbeddedAsset* asset = core::find_asset(assets_, path);
    if (!asset) {
        // The engine gives no way to send a status code here; "not found" is its 404.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto content = decompress_asset(asset->stored);
    if (!content) {
        // Unreadable stored bytes fail the request rather than send a partial page.
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The job is the buffer's parent, so the buffer is freed together with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray(content->data(), static_cast<qsizetype>(content->size())));
    const auto type = core::content_type_for(path);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
}

} // namespace app
