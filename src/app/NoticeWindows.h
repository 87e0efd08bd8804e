#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QTimer;

// A small frameless window on a grey ground framed by a rounded rectangle.
class FramedNotice : public QWidget {
    Q_OBJECT
public:
    FramedNotice(const QColor& frame, QWidget* parent, Qt::WindowFlags flags);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_frame;
};

// `ClosingApp`: the "please wait" notice, shown without blocking over its owner.
class ClosingApp : public FramedNotice {
    Q_OBJECT
public:
    explicit ClosingApp(QWidget* owner);
    QLabel* label() const { return Label1; }
    void setText(const QString& text);
    // Shows it centred on its owner (on the screen when the owner is hidden), painted now.
    void showNotice();

private:
    QLabel* Label1;
};

// `StartupForm`: the splash shown while the main window is built. Its one-shot
// `Timer1` fires 100 ms after the splash appeared.
class StartupForm : public FramedNotice {
    Q_OBJECT
public:
    explicit StartupForm(const QString& webAddress, QWidget* parent = nullptr);
    QTimer* timer() const { return Timer1; }
    // Shows the splash centred on the screen, paints it, lets pending events run and
    // starts `Timer1`.
    void showAndStart();

signals:
    void Timer1_Timer(); // `Timer1` is stopped before this is emitted

private:
    QTimer* Timer1;
};

// The vendor's web address as the splash and the about box show it.
QString vendorAddressText(const QString& vendorServer);
