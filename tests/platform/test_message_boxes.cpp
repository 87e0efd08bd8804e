// The real message box behind platform::MessageBoxes. Everywhere else the tests answer
// boxes through ScriptedMessageBoxes; this is the one test of the box itself.

#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Records the first message box shown and answers it with Enter, once it is open.
class EnterOnShow : public QObject {
public:
    // The filter goes on the application object, so it sees the events of every object, the box
    // made inside show() included; the destructor takes it off again.
    EnterOnShow() { qApp->installEventFilter(this); }
    ~EnterOnShow() override { qApp->removeEventFilter(this); }

    // Filled from the first box only; seen stays true afterwards, so any later Show event, of this
    // box or another, is let through untouched.
    bool seen = false;
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

protected:
    // Takes the box's properties when it is shown and always returns false, so the Show event
    // still reaches the box. The default button and the Return key wait for a queued call, which
    // runs from the box's own modal loop once showing is done, so the key is pressed on an open
    // box and the default read is the one Return acts on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show || seen)
            return false;
        seen = true;
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        icon = box->icon();
        buttons = box->standardButtons();
        QMetaObject::invokeMethod(
            box,
            [this, box] {
                // standardButton maps the button back to its enum value; with no default button it
                // gives NoButton.
                defaultButton = box->standardButton(box->defaultButton());
                QTest::keyClick(box, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void realBox_data() {
        QTest::addColumn<bool>("yesNo");
        QTest::addColumn<bool>("defaultNo");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedIcon");
        QTest::addColumn<int>("expectedDefault");
        QTest::addColumn<bool>("answer");
        QTest::newRow("ok, information")
            << false << false << int(platform::MessageIcon::Information)
            << int(QMessageBox::Information) << int(QMessageBox::Ok) << false;
        QTest::newRow("ok, no icon") << false << false << int(platform::MessageIcon::None)
                                     << int(QMessageBox::NoIcon) << int(QMessageBox::Ok) << false;
        QTest::newRow("yes by default")
            << true << false << int(platform::MessageIcon::Question) << int(QMessageBox::Question)
            << int(QMessageBox::Yes) << true;
        QTest::newRow("no by default")
            << true << true << int(platform::MessageIcon::Error) << int(QMessageBox::Critical)
            << int(QMessageBox::No) << false;
    }
    void realBox() {
        QFETCH(bool, yesNo);
        QFETCH(bool, defaultNo);
        QFETCH(int, icon);
        QFETCH(int, expectedIcon);
        QFETCH(int, expectedDefault);
        QFETCH(bool, answer);
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // A channel description or a player error may hold markup: it is shown as it is.
        const QString text = QStringLiteral("<b>Channel</b> & <a href=\"x\">link</a>");
        platform::ModalMessageBoxes boxes;
        EnterOnShow answerer;
        // show() blocks in the box's modal loop until the queued Return answers it; the rows
        // expect true only when Yes is the default, and false for a box with just Ok.
        const bool result = boxes.show(&parent, {QStringLiteral("Skyvane"), text,
                                                 platform::MessageIcon(icon), yesNo, defaultNo});

        QVERIFY(answerer.seen);
        QCOMPARE(answerer.title, QStringLiteral("Skyvane"));
        QCOMPARE(answerer.text, text);
        // Plain text format is what keeps the markup in the text from being rendered.
        QCOMPARE(answerer.format, Qt::PlainText);
        QCOMPARE(int(answerer.icon), expectedIcon);
        QCOMPARE(answerer.buttons, yesNo ? QMessageBox::Yes | QMessageBox::No
                                         : QMessageBox::StandardButtons(QMessageBox::Ok));
        // Only a yes/no box is checked for its default; the Ok rows still carry Ok in that column.
        if (yesNo)
            QCOMPARE(int(answerer.defaultButton), expectedDefault);
        QCOMPARE(result, answer);
    }
};

// QTEST_MAIN makes a QApplication, which the widgets and the application-wide event filter need.
QTEST_MAIN(TestMessageBoxes)

#include "test_message_boxes.moc"
