#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTabBar>
#include <QTabWidget>

// Caption and header colour of each of the main window's ten tabs.
struct TabHeader {
    QString caption;
    QColor colour;
};
const QList<TabHeader>& mainTabHeaders();

// Tab headers painted in their own colours, lighter under the pointer.
class ColouredTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit ColouredTabBar(QWidget* parent = nullptr);
    void setTabColour(int index, const QColor& colour);
    QColor tabColour(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

// `SSTab1`: the tab control with coloured headers and grey pages.
class MainTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit MainTabWidget(QWidget* parent = nullptr);
    ColouredTabBar* colouredTabBar() const { return m_bar; }
    // Adds a page with the caption and colour of the next tab in the table.
    int addMainTab(QWidget* page);

private:
    ColouredTabBar* m_bar;
};
