#pragma once

#include "platform/MessageBoxes.h"
#include "platform/StatusPanels.h"

#include <QByteArray>

// A status bar that keeps nothing: the benchmarks time the work, not the texts.
class QuietStatus : public StatusPanels {
public:
    void setPanelText(int, const QString&) override {}
    QString panelText(int) const override { return {}; }
};

// Message boxes that nobody answers: the benchmarks time the work, not the summaries.
class QuietMessages : public platform::MessageBoxes {
public:
    bool show(QWidget*, const platform::Message&) override { return false; }
};

// Off screen unless the caller chose a platform; call before the application is made.
inline void offscreenByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
