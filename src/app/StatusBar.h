#pragma once

#include <QList>
#include <QStatusBar>

class QLabel;

// `StatusBar1`: five panels side by side, numbered 1 to 5, with fixed widths in pixels.
// Panels are placed by hand so that their widths never set the window's minimum size;
// what does not fit is cut off at the right.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelWidth(int panel, int pixels);
    int panelWidth(int panel) const;
    QLabel* panel(int panel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();
    QList<QLabel*> m_panels;
};
