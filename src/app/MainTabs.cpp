/*
 * Implements the main tab control: a tab bar that keeps each header's colour as that tab's data
 * and paints the headers itself, and a tab widget that installs this bar and adds pages described
 * by the tab table. addMainTab looks up the tab table entry at the current page count, so pages
 * must be added in table order. Painting lets the style draw each header's shape, then fills its
 * inside with the header colour and draws a caption elided to fit.
 */
#include "app/MainTabs.h"

#include "platform/TabTable.h"

#include <QStyleOptionTab>
#include <QStylePainter>

ColouredTabBar::ColouredTabBar(QWidget* parent) : QTabBar(parent) {
    setObjectName(QStringLiteral("SSTab1Headers"));
    setFont(QFont(QStringLiteral("Arial"), 7.8));
    // One row of ten headers, as narrow as the window needs: captions shorten before
    // the headers scroll.
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setAttribute(Qt::WA_Hover);
}

// The colour is stored as the tab's data, so it follows the tab; update() asks for a repaint so
// the new colour shows.
void ColouredTabBar::setTabColour(int index, const QColor& colour) {
    setTabData(index, colour);
    update();
}

// A tab with no colour set yields an invalid QColor, which paintEvent replaces with the palette's
// button colour.
QColor ColouredTabBar::tabColour(int index) const {
    return tabData(index).value<QColor>();
}

QSize ColouredTabBar::tabSizeHint(int index) const {
    // Narrow headers, so that all ten fit in one row of a window of the design width.
    QSize size = QTabBar::tabSizeHint(index);
    // A caption measuring 50 pixels gives 62; the style's own hint is kept whenever it is
    // narrower.
    const int compact = fontMetrics().horizontalAdvance(tabText(index)) + 12;
    size.setWidth(qMin(size.width(), compact));
    return size;
}

void ColouredTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        QColor colour = tabColour(i);
        if (!colour.isValid())
            colour = palette().color(QPalette::Button);
        if (opt.state & QStyle::State_MouseOver && isTabEnabled(i))
            colour = colour.lighter(112);
        opt.palette.setColor(QPalette::Button, colour);
        opt.palette.setColor(QPalette::Window, colour);
        painter.drawControl(QStyle::CE_TabBarTabShape, opt);
        const bool selected = opt.state & QStyle::State_Selected;
        // The fill is inset 2 pixels; a selected header's fill runs to its bottom edge, while the
        // others stop one pixel short.
        painter.fillRect(opt.rect.adjusted(2, 2, -2, selected ? 0 : -1), colour);
        // The caption is drawn here with less padding than the style's own label.
        painter.setPen(isTabEnabled(i) ? palette().color(QPalette::WindowText)
                                       : QColor(128, 128, 128));
        // Unselected captions sit 2 pixels lower than the selected one.
        const QRect textRect = opt.rect.adjusted(4, selected ? 0 : 2, -4, 0);
        painter.drawText(textRect, Qt::AlignCenter,
                         fontMetrics().elidedText(tabText(i), Qt::ElideRight, textRect.width()));
    }
}

MainTabWidget::MainTabWidget(QWidget* parent)
    : QTabWidget(parent), m_bar(new ColouredTabBar(this)) {
    setObjectName(QStringLiteral("SSTab1"));
    setTabBar(m_bar);
}

int MainTabWidget::addMainTab(QWidget* page) {
    // The index equals the page count, so the nth page added takes the nth tab table entry.
    const int index = count();
    const tabs::TabInfo& info = tabs::tabInfo(index);
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor(224, 224, 224));
    page->setPalette(p);
    addTab(page, tabs::tabCaption(index));
    // Set after addTab, because the tab must exist before its data can hold the colour.
    m_bar->setTabColour(index, QColor(info.headerColour));
    return index;
}
