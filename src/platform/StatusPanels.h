#pragma once

#include <QString>

// The main window's status bar as the features see it: panels numbered 1 to 5.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual QString panelText(int panel) const = 0;
};
