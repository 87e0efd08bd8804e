#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QPushButton;

// A label that acts as a link: a click, or Enter or Space while it has the focus.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// `About`: the product's name, its version and a link to the vendor's home page, in a
// small window of fixed size. Not modal; closing deletes it.
class AboutForm : public QWidget {
    Q_OBJECT
public:
    // `vendorServer`: scheme and host of the vendor's site.
    explicit AboutForm(const QString& vendorServer, QWidget* parent = nullptr);

    // "Version: " and this build's major.minor.revision.
    static QString versionLine();

    QWidget* Shape1;
    QLabel* Label24;
    LinkLabel* Label27;
    QWidget* Picture1;
    QWidget* Picture2;
    QLabel* Label16;
    QPushButton* Command1;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fillVersion();

    QString m_vendorServer;
};

// The vendor's home page (platform::vendorHomePage) in the user's browser. Nothing is
// said when it cannot be opened.
void OpenHomePage(const QString& vendorServer);

// Keeps at most one About window: a second opening brings the open one forward.
class AboutBox {
public:
    explicit AboutBox(QWidget* parent = nullptr) : m_parent(parent) {}
    // Opens the window, or brings the open one forward.
    AboutForm* show(const QString& vendorServer);
    AboutForm* window() const { return m_form; }

private:
    QPointer<QWidget> m_parent;
    QPointer<AboutForm> m_form;
};
