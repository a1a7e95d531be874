#pragma once

#include "core/packaged_config.h"

#include <QWebEngineUrlSchemeHandler>

namespace app {

// Registers the "app" scheme with the web engine; must run before the QApplication exists.
void register_app_scheme();

// Answers every request to app://local from the embedded table; the page never comes from disk.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    AssetSchemeHandler(core::EmbeddedAssetTable assets, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    core::EmbeddedAssetTable assets_;
};

// True for addresses of the application's own origin, app://local.
bool is_app_origin(const QUrl& url);

} // namespace app
