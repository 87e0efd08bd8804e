#include "app/Form1.h"
#include "app/NoticeWindows.h"
#include "app/Startup.h"
#include "app/TerminationSignals.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "platform/WebView.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
    StartupBench::trace("main");
    platform::prepareWebEngineFlags();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Skyvane"));
    // Asked to end (the benchmark, a session's end): leave the event loop and close down
    // as after a normal run.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QCoreApplication::exit(0); });
    StartupBench bench;
    StartupBench::trace("application created");
    platform::installShippedData();
    StartupBench::trace("shipped data installed");

    Form1Services services;
    services.arguments = QCoreApplication::arguments().mid(1);

    const platform::SettingsStore settings;
    StartupBench::trace("TMP settings");
    StartupForm splash(vendorAddressText(settings.endpoint(QStringLiteral("vendorServer"))));
    StartupBench::trace("TMP splash made");
    std::unique_ptr<Form1> form;
    QObject::connect(&splash, &StartupForm::Timer1_Timer, &app, [&] {
        form = runStartupSequence(&splash, services, &bench);
        QObject::connect(form.get(), &Form1::unloaded, &app, [] {
            // Started hidden, no window closes visibly: end once nothing is left open.
            QTimer::singleShot(0, qApp, [] {
                for (const QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible())
                        return;
                }
                QCoreApplication::quit();
            });
        });
    });
    splash.showAndStart();
    StartupBench::trace("splash shown");
    WebView::sharedProfile();
    StartupBench::trace("profile made");

    const int rc = app.exec();
    form.reset();
    return rc;
}
