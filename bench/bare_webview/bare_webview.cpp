// A bare web view: the least a Qt WebEngine application needs to show a page from its own
// custom scheme and answer it over a web channel. Benchmarks compare the application with it.

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// Same scheme flags and window size as the application's, so the two differ only in what the
// application adds.
constexpr int window_width = 900;
constexpr int window_height = 680;

class ResourceSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QString path = job->requestUrl().path();
        QString resource;
        QByteArray type;
        if (path == QLatin1String("/") || path == QLatin1String("/index.html")) {
            resource = QStringLiteral(":/bench/index.html");
            type = "text/html";
        } else if (path == QLatin1String("/qwebchannel.js")) {
            resource = QStringLiteral(":/qtwebchannel/qwebchannel.js");
            type = "text/javascript";
        } else {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(file.readAll());
        job->reply(type, buffer);
    }
};

class EchoHost : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    Q_INVOKABLE QString echo(const QString& text) const { return text; }
};

} // namespace

int main(int argc, char** argv) {
    QWebEngineUrlScheme scheme("app");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->installUrlSchemeHandler("app", new ResourceSchemeHandler(profile));

    EchoHost host;
    QWebChannel channel;
    channel.registerObject(QStringLiteral("host"), &host);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Bare web view"));
    view.resize(window_width, window_height);
    view.page()->setWebChannel(&channel);
    // The page closing its window hides it, as a tray application would.
    QObject::connect(view.page(), &QWebEnginePage::windowCloseRequested, &view,
                     &QWebEngineView::hide);
    view.load(QUrl(QStringLiteral("app://local/index.html")));
    view.show();

    return QApplication::exec();
}

#include "bare_webview.moc"
