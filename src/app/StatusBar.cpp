/*
 * Builds five sunken plain-text labels as children of the status bar, outside QStatusBar's own
 * layout, and places them itself from left to right with a 2-pixel gap. Panel numbers run from 1;
 * a number outside 1 to 5 is ignored by the setters and gives null, empty text or 0 from the
 * getters. placePanels runs after construction, on each resize and after each width change.
 */
#include "app/StatusBar.h"

#include "platform/Twips.h"

#include <QLabel>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    static const int widths[] = {141, 125, 100, 66, 369};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(widths[i]);
        m_panels << label;
    }
    m_panels[1]->setText(QStringLiteral(" "));
    placePanels();
}

QLabel* StatusBar::panel(int panel) const {
    return panel >= 1 && panel <= m_panels.size() ? m_panels.at(panel - 1) : nullptr;
}

void StatusBar::setPanelText(int panel, const QString& text) {
    if (QLabel* label = this->panel(panel))
        label->setText(text);
}

QString StatusBar::panelText(int panel) const {
    const QLabel* label = this->panel(panel);
    return label ? label->text() : QString();
}

void StatusBar::setPanelWidth(int panel, int pixels) {
    if (QLabel* label = this->panel(panel)) {
        // A negative width is clamped to 0; the panels to its right then move over.
        label->setFixedWidth(qMax(0, pixels));
        placePanels();
    }
}

int StatusBar::panelWidth(int panel) const {
    const QLabel* label = this->panel(panel);
    return label ? label->width() : 0;
}

QSize StatusBar::sizeHint() const {
    // The height is 372 twips converted to pixels; width 0 leaves the width to the window.
    return {0, platform::twips::toPixels(372)};
}

QSize StatusBar::minimumSizeHint() const {
    return sizeHint();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    placePanels();
}

void StatusBar::placePanels() {
    int x = 0;
    // While the bar is 4 pixels high or less, the hinted height is used instead; one pixel is left
    // above and below each panel.
    const int h = height() > 4 ? height() - 2 : sizeHint().height() - 2;
    for (QLabel* label : m_panels) {
        label->setGeometry(x, 1, label->width(), h);
        // E.g. with the starting widths 141, 125, 100, the panels start at x 0, 143 and 270.
        x += label->width() + 2;
    }
}
