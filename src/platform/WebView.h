#pragma once

#include <QString>
#include <QWidget>

class QPrinter;
class QWebEngineView;
class QWebEngineProfile;

namespace platform {

// To be called before the QApplication is created: turns on what the web views rely on
// (shared GL contexts; Chromium's --process-per-site, so views showing pages of one site
// share one renderer; the system's proxy settings). Flags already in
// QTWEBENGINE_CHROMIUM_FLAGS are kept.
void prepareWebEngineFlags();

} // namespace platform

// The embedded web view, over Qt WebEngine. Every view shares one profile, so pages of
// one site share their renderer.
class WebView : public QWidget {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // A web address or a local file path (native or Windows-style); returns at once.
    void Navigate2(const QString& target);
    void Navigate(const QString& url);
    void Refresh2();
    bool GoBack();    // false when there is no history; never raises anything to the user
    bool PrintPage(); // prints to the default printer without a dialog; false without one
    bool printTo(QPrinter& printer); // waits until the page is printed; false on failure
    void Stop();

    // True from a navigation call (or the page's own start of a load) to the load's end.
    bool Busy() const;
    QString LocationName() const; // title, else the address
    // Whether the last load that ended (DocumentComplete) showed its page: false for an
    // error page, a stopped load and before any load. A failed local page is named after
    // its file, so the name alone does not tell.
    bool LoadSucceeded() const;
    QString LocationURL() const;
    void setSilent(bool on);
    bool Silent() const;
    // Pages that open a window (links with a target, window.open) load in this view.
    void setRegisterAsBrowser(bool on);
    bool RegisterAsBrowser() const;

    QWebEngineView* view() const;
    // The one profile of every view, off the record. Creating it starts the web engine,
    // the larger part of a first view's cost: calling it while the splash waits takes
    // that off the main window's start-up.
    static QWebEngineProfile* sharedProfile();

signals:
    void ProgressChange(qint32 progress, qint32 progressMax);
    void DownloadBegin();
    void DownloadComplete();
    void DocumentComplete(const QString& url);

private:
    struct Private;
    Private* d;
};
