#pragma once

#include <QColor>
#include <QTabBar>
#include <QTabWidget>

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
    // Adds a page with the caption and header colour of the next tab of the tab table.
    int addMainTab(QWidget* page);

private:
    ColouredTabBar* m_bar;
};
