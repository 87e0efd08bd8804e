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
    StartupBench bench;
    StartupBench::trace("application created");

    Form1Services services;
    services.arguments = QCoreApplication::arguments().mid(1);

    const platform::SettingsStore settings;
    StartupForm splash(vendorAddressText(settings.endpoint(QStringLiteral("vendorServer"))));
    std::unique_ptr<Form1> form;

    // Asked to end (the benchmark, the end of a session): leave the event loop and close
    // down as after a normal run. Loads still running are stopped, so a wait for the web
    // views in progress ends at once.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&form] {
        if (form) {
            for (WebView* view : form->webViews())
                view->Stop();
        }
        QCoreApplication::exit(0);
    });
    // The program lives as long as its main window, shown or waiting in the tray: a
    // dialog closed while the window is hidden must not end it.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&splash, &StartupForm::Timer1_Timer, &app, [&] {
        form = runStartupSequence(&splash, services, &bench);
        QObject::connect(form.get(), &Form1::unloaded, &app,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    });
    splash.showAndStart();
    StartupBench::trace("splash shown");
    warmUpWhileSplashWaits();

    const int rc = app.exec();
    form.reset();
    return rc;
}
