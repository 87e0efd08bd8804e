/*
 * Builds the About window at fixed positions given in twips and turned into pixels, and keeps at
 * most one of it through AboutBox. The constructor places a rounded frame, the product name, a
 * link label, two black rules, the version label and a Close button. The link label turns a click,
 * or Enter, Return or Space, into its clicked signal, which opens the vendor's home page. The
 * version label is filled at construction and again at each activation of the window. AboutBox
 * holds the form in a QPointer, so once WA_DeleteOnClose has deleted a closed form, the next show
 * builds a new one.
 */
#include "app/AboutForm.h"

#include "app/NoticeWindows.h"
#include "platform/Desktop.h"
#include "platform/Settings.h"
#include "platform/Twips.h"
#include "platform/Version.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

using platform::twips::toPixels;

namespace {

const QColor kGrey(224, 224, 224);
const QColor kBlue(0, 0, 255);

// Takes left, top, width and height in twips, the unit of every layout number in the constructor,
// and converts them as one rectangle.
QRect place(double left, double top, double width, double height) {
    return toPixels(QRectF(left, top, width, height));
}

// `Shape1`: the rounded rectangle framing the window's content.
class RoundedFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kBlue, 1));
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the outline is not cut
        // off at the widget's edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// A plain child widget shown as a black bar. setAutoFillBackground is what makes the palette's
// Window colour get painted; without it the bar would not show.
QWidget* blackRule(QWidget* parent, const char* name, const QRect& where) {
    auto* rule = new QWidget(parent);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setGeometry(where);
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, Qt::black);
    rule->setPalette(p);
    return rule;
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

} // namespace

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release counts only when it lands inside the label, so a press dragged off the label
    // does not click. QLabel's own handler runs in both cases.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

// Enter, Return and Space emit clicked and are consumed; every other key goes on to QLabel. The
// label gets keys only while it has the focus, which StrongFocus in the constructor allows.
void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

// CustomizeWindowHint with WindowTitleHint asks for a title bar without the default title-bar
// buttons. The size is fixed, and WA_DeleteOnClose deletes the form when it is closed.
AboutForm::AboutForm(const QString& vendorServer, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_vendorServer(vendorServer) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(toPixels(4464), toPixels(5040));

    Shape1 = new RoundedFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(place(120, 120, 4212, 4332));
    // Clicks pass through the frame to whatever lies under it.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label24 = new QLabel(QStringLiteral("Skyvane"), this);
    Label24->setObjectName(QStringLiteral("Label24"));
    Label24->setGeometry(place(240, 240, 3972, 492));
    Label24->setAlignment(Qt::AlignCenter);
    Label24->setFont(QFont(QStringLiteral("Arial"), 18));
    setTextColour(Label24, kBlue);

    Label27 = new LinkLabel(vendorAddressText(vendorServer), this);
    Label27->setObjectName(QStringLiteral("Label27"));
    Label27->setGeometry(place(240, 840, 3972, 252));
    Label27->setAlignment(Qt::AlignCenter);
    QFont linkFont(QStringLiteral("Arial"), 10.2);
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    Label27->setFont(linkFont);
    setTextColour(Label27, kBlue);
    Label27->setToolTip(QStringLiteral("Click To Visit Our Website"));
    Label27->setCursor(Qt::PointingHandCursor);
    Label27->setFocusPolicy(Qt::StrongFocus);
    // The lambda reads m_vendorServer, the server given when this form was built.
    connect(Label27, &LinkLabel::clicked, this, [this] { OpenHomePage(m_vendorServer); });

    Picture1 = blackRule(this, "Picture1", place(240, 1320, 3972, 70));
    Picture2 = blackRule(this, "Picture2", place(240, 3480, 3972, 70));

    Label16 = new QLabel(this);
    Label16->setObjectName(QStringLiteral("Label16"));
    // Only the position is set here; fillVersion's adjustSize gives the size, so the text grows to
    // the right from this left edge.
    Label16->move(toPixels(1896), toPixels(3720));
    Label16->setFont(QFont(QStringLiteral("Arial"), 9));
    fillVersion();

    Command1 = new QPushButton(QStringLiteral("Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(place(1680, 4560, 1092, 372));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    // Centred on the primary screen's available area. With no screen the window stays where Qt
    // places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

QString AboutForm::versionLine() {
    return QStringLiteral("Version: ") + platform::versionText();
}

void AboutForm::fillVersion() {
    // The label grows to the right to fit its text.
    Label16->setText(versionLine());
    Label16->adjustSize();
}

bool AboutForm::event(QEvent* event) {
    // The version text is read again at every activation, and the event still goes on to QWidget.
    if (event->type() == QEvent::WindowActivate)
        fillVersion();
    return QWidget::event(event);
}

void AboutForm::paintEvent(QPaintEvent*) {
    // The grey fill lies under the children, which paint themselves afterwards.
    QPainter(this).fillRect(rect(), kGrey);
}

void OpenHomePage(const QString& vendorServer) {
    // The answer is not looked at: the About window stays as it was either way.
    platform::openUrl(platform::vendorHomePage(vendorServer));
}

// vendorServer matters only when a new form is built; a form that is already open keeps the server
// it was made with.
AboutForm* AboutBox::show(const QString& vendorServer) {
    if (!m_form)
        m_form = new AboutForm(vendorServer, m_parent);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
    return m_form;
}
