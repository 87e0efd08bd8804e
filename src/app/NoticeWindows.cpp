/*
 * Builds the program's two small notice windows on one framed base. FramedNotice paints a grey
 * ground with a rounded frame in the colour it is given. ClosingApp is a tool window holding one
 * centred label. StartupForm is a splash of three labels and a black rule, and it starts its timer
 * once it has been shown. The helpers here make coloured centred labels and centre a window on an
 * area, falling back to a screen's free area. vendorAddressText picks the short form of the vendor
 * address that the splash shows.
 */
#include "app/NoticeWindows.h"

#include "app/StartupRules.h"
#include "platform/Desktop.h"

#include "platform/Twips.h"
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using platform::twips::toPixels;

namespace {

const QColor kGrey(224, 224, 224);

// The label is created as a child of parent, which owns it; its text colour is set through the
// palette's WindowText role.
QLabel* centredLabel(QWidget* parent, const char* name, const QString& text, const QFont& font,
                     const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

void centreOn(QWidget* w, const QRect& area) {
    // Moves the top-left corner so the widget's middle lands on the area's centre. For example, a
    // 200x100 widget on QRect(0, 0, 800, 600), whose centre is (399, 299), moves to (299, 249).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

QRect screenArea(const QWidget* w) {
    // Uses the widget's own screen, else the primary screen; with no screen at all it falls back
    // to a fixed 800x600 rectangle.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

} // namespace

FramedNotice::FramedNotice(const QColor& frame, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::FramelessWindowHint), m_frame(frame) {}

// Fills the whole rectangle first, then strokes the frame 4 px inside the edges, so the 2 px
// antialiased pen stays within the widget.
void FramedNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kGrey);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_frame, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 10, 10);
}

// FramedNotice adds FramelessWindowHint to the Qt::Tool flag given here.
ClosingApp::ClosingApp(QWidget* owner) : FramedNotice(QColor(0, 0, 128), owner, Qt::Tool) {
    setObjectName(QStringLiteral("ClosingApp"));
    // The fixed size is given in twips and converted to pixels.
    setFixedSize(toPixels(3480), toPixels(1320));
    auto* layout = new QVBoxLayout(this);
    Label1 = centredLabel(this, "Label1", tr("Please Wait Closing..."),
                          QFont(QStringLiteral("Arial"), 13.8), Qt::black);
    layout->addWidget(Label1);
}

void ClosingApp::setText(const QString& text) {
    Label1->setText(text);
}

void ClosingApp::showNotice() {
    const QWidget* owner = parentWidget();
    // Centres on the owner's outer frame only when the owner is visible; otherwise it centres on
    // the screen area.
    centreOn(this, owner && owner->isVisible() ? owner->frameGeometry() : screenArea(this));
    show();
    raise();
    // repaint() paints at once instead of queueing a paint event, so the text shows even if the
    // caller goes straight into blocking work.
    repaint();
}

StartupForm::StartupForm(const QString& webAddress, QWidget* parent)
    : FramedNotice(QColor(0, 0, 255), parent, Qt::SplashScreen), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("StartupForm"));
    setFixedSize(toPixels(4452), toPixels(2412));
    const QColor blue(0, 0, 255);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(centredLabel(this, "Label1", tr("Please Wait Loading"),
                                   QFont(QStringLiteral("Arial"), 18), blue));
    layout->addWidget(centredLabel(this, "Label2", QStringLiteral("Skyvane"),
                                   QFont(QStringLiteral("Arial"), 18), blue));
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Picture1"));
    rule->setFixedHeight(2);
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, Qt::black);
    rule->setPalette(p);
    layout->addWidget(rule);
    QFont linkFont(QStringLiteral("Arial"), 10.2);
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    layout->addWidget(centredLabel(this, "Label3", webAddress, linkFont, blue));

    // The timer is not single-shot; the handler stops it before emitting, so each start yields
    // exactly one Timer1_Timer.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        emit Timer1_Timer();
    });
}

void StartupForm::showAndStart() {
    centreOn(this, screenArea(this));
    show();
    repaint();
    // Pending events run before the timer starts, so the 100 ms count begins only after the splash
    // is on screen.
    platform::DoEvents();
    Timer1->start();
}

QString vendorAddressText(const QString& vendorServer) {
    const QUrl url(vendorServer);
    // The copy of the site shipped with the program has no web address to show.
    if (url.isLocalFile())
        return QStringLiteral("Skyvane home page");
    // A URL with no host, such as text QUrl reads as a bare path, is returned unchanged.
    return url.host().isEmpty() ? vendorServer : url.host();
}
