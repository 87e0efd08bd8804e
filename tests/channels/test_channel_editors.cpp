// The channel list dialog and the channel editors: their rules on the tables, and the
// dialogs on a TV tab whose channel files live in a temporary folder.
#include "ChannelTestSupport.h"
#include "channels/ChannelEditors.h"
#include "channels/ChannelEdits.h"
#include "channels/ChannelTree.h"
#include "channels/ShowChannels.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace channels;

namespace {

// Fills both tables from position 1 upward with pre-increment, leaving slot 0 unused; two standard
// strings land at positions 1 and 2, and each count equals its last position.
SharedState tables(const QStringList& standard, const QStringList& user) {
    SharedState s;
    for (const QString& r : standard)
        s.StandardChannels[++s.StandardChannelCount] = record(r);
    for (const QString& r : user)
        s.UserChannels[++s.UserChannelCount] = record(r);
    return s;
}

// Renders each row as number|name|category|description, the same column order the dialog's list
// shows.
QStringList rowTexts(const QList<ChannelListRow>& rows) {
    QStringList out;
    for (const ChannelListRow& r : rows)
        out << QStringLiteral("%1|%2|%3|%4").arg(r.number).arg(r.name, r.category, r.description);
    return out;
}

// Joins the four visible columns of each top-level item, in the same form as rowTexts, so the
// model rows and the dialog list compare directly.
QStringList listTexts(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        out << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(u'|');
    }
    return out;
}

// The preview entry as a standard record; the list skips it but keeps its number.
const QString Preview =
    QStringLiteral("p|--Nasa Channels Preview--||True|--Nasa Channels Preview--");

// The dialogs over a TV tab: the list, and the editors it opens, answered in place.
struct EditorFixture : TvFixture {
    // Counts calls of the reload callback passed to ChannelEditing, which also reloads the tab's
    // channels.
    int reloads = 0;
    std::function<void(ChannelDetailsForm&)> answer; // acts while an editor is open
    QStringList editorsShown;                        // objectName:position
    // The editing logic works on the fixture's shared state and scripted boxes, saving through the
    // tab's SaveChannels and reloading through its LoadChannels.
    ChannelEditing editing{state, boxes.boxes, [this] { return tab->SaveChannels(); },
                           [this] {
                               ++reloads;
                               tab->LoadChannels();
                           }};
    std::unique_ptr<ShowChannels> dialog;

    // Writes both channel files and builds the tab's tree from them before the list dialog is
    // created and shown.
    EditorFixture(const QStringList& standard, const QStringList& user) {
        writeChannels(standard, user);
        tab->BuildTreeView();
        // Replaces the modal run: the editor is shown, logged as objectName:ChNo text, handed to
        // answer while it is open, and its result is returned, so clicks made inside answer set
        // that result synchronously.
        editing.runDialog = [this](QDialog& d) {
            auto& form = static_cast<ChannelDetailsForm&>(d);
            d.show();
            editorsShown << d.objectName() + u':' + form.ChNo->text();
            if (answer)
                answer(form);
            const int result = d.result();
            d.hide();
            return result;
        };
        dialog = std::make_unique<ShowChannels>(editing);
        dialog->show();
    }
    // The dialog fills its list from a timer, so the row count is polled for up to five seconds.
    bool listed(int rows) {
        return QTest::qWaitFor([&] { return dialog->list()->topLevelItemCount() == rows; }, 5000);
    }
    // The list rebuilt after the last change.
    bool settled() {
        // Waits until no rebuild is pending, so the row selected next belongs to the final list.
        return QTest::qWaitFor([&] { return !dialog->DoListTimer->isActive(); }, 5000);
    }
    void select(int row) { dialog->list()->setCurrentItem(dialog->list()->topLevelItem(row)); }
    QByteArray userFile() const { return readAll(env.path("User Channels.dat")); }
};

} // namespace

class ChannelEditorsTest : public QObject {
    Q_OBJECT
private slots:
    void listRows_data();
    void listRows();
    void rowLookUp_data();
    void rowLookUp();
    void removeMovesLaterChannelsDown();
    void appendStopsAtAFullTable();
    void singleLineFields_data();
    void singleLineFields();

    void listDialogShowsEveryChannel();
    void editActsOnTheUserChannel_data();
    void editActsOnTheUserChannel();
    void lockedChannelIsReadOnlyButCanBeRemoved();
    void deleteActsOnTheLowerPosition();
    void standardChannelCannotChange();
    void addChannel();
    void addToAFullTableSaysSo();
    void editorWithoutAChannelIsReadOnly();
};

// Standard rows come first, then user rows numbered on after the standard count. With the preview
// at position 2 there is no row 2, and the user channel is row 4 (3 standard + 1).
void ChannelEditorsTest::listRows_data() {
    QTest::addColumn<QStringList>("standard");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("empty") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("the preview entry keeps its number")
        << QStringList{"a|Nasa TV|news|True|Nasa", Preview, "c|Radio 4||True|Radio"}
        << QStringList{"u|Mine|my own|False|Favorites"}
        << QStringList{"1|Nasa TV|Nasa|news", "3|Radio 4|Radio|", "4|Mine|Favorites|my own"};
    // With no standard channels, user rows number from 1, and two channels sharing a name both
    // appear.
    QTest::newRow("user channels only")
        << QStringList{} << QStringList{"u|One|1|False|Radio", "v|One|2|True|Nasa"}
        << QStringList{"1|One|Radio|1", "2|One|Nasa|2"};
}

void ChannelEditorsTest::listRows() {
    QFETCH(QStringList, standard);
    QFETCH(QStringList, user);
    QFETCH(QStringList, rows);
    QCOMPARE(rowTexts(channelListRows(tables(standard, user))), rows);
}

// Looked up in a user table of Twin(1), Nasa TV(2), Mine(3), Twin(4). The first match wins, a name
// only in the standard table gives 0, and matching is case-sensitive.
void ChannelEditorsTest::rowLookUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::newRow("a user channel") << "Mine" << 3;
    QTest::newRow("a standard channel's name") << "Nasa TV" << 2;
    QTest::newRow("two of one name: the lower position") << "Twin" << 1;
    QTest::newRow("standard only") << "Radio 4" << 0;
    QTest::newRow("case counts") << "mine" << 0;
}

void ChannelEditorsTest::rowLookUp() {
    QFETCH(QString, name);
    QFETCH(int, position);
    const SharedState s = tables({"a|Nasa TV||True|Nasa", "b|Radio 4||True|Radio"},
                                 {"t1|Twin||False|Radio", "n|Nasa TV||False|Nasa",
                                  "m|Mine||False|Radio", "t2|Twin||False|Radio"});
    QCOMPARE(userChannelPosition(s, name), position);
}

// Removing position 2 of 3 shifts C to position 2, clears slot 3 and sets the count to 2. Position
// 3 is now past the count and position 0 is never valid, so both fail without changing the table.
void ChannelEditorsTest::removeMovesLaterChannelsDown() {
    SharedState s = tables({}, {"a|A||False|Radio", "b|B||True|Radio", "c|C||False|Radio"});
    QVERIFY(removeUserChannel(s, 2)); // read-only channels can be removed
    QCOMPARE(tableTexts(s.UserChannels, s.UserChannelCount),
             (QStringList{"a|A||False|Radio", "c|C||False|Radio"}));
    QCOMPARE(s.UserChannels.at(3), ChannelRecord{});
    QVERIFY(!removeUserChannel(s, 3));
    QVERIFY(!removeUserChannel(s, 0));
    QCOMPARE(s.UserChannelCount, 2);
}

// The table accepts exactly MaxChannels appends, and the next one fails. The "n100" check holds
// only while MaxChannels is 100 and the table's final slot is position MaxChannels.
void ChannelEditorsTest::appendStopsAtAFullTable() {
    SharedState s;
    for (int i = 1; i <= SharedState::MaxChannels; ++i)
        QVERIFY(appendUserChannel(s, record(QStringLiteral("l|n%1||False|Radio").arg(i))));
    QVERIFY(!appendUserChannel(s, record("l|one too many||False|Radio")));
    QCOMPARE(s.UserChannelCount, SharedState::MaxChannels);
    QCOMPARE(s.UserChannels.last().Name, QStringLiteral("n100"));
}

// Each CR LF pair becomes one space, and a lone LF or CR also becomes one space, so "a\nb\rc" is
// stored as "a b c".
void ChannelEditorsTest::singleLineFields_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "Launch pad camera"
                           << "Launch pad camera";
    QTest::newRow("CR LF") << "one\r\ntwo"
                           << "one two";
    QTest::newRow("LF and CR") << "a\nb\rc"
                               << "a b c";
}

void ChannelEditorsTest::singleLineFields() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(singleLineField(typed), stored);
}

// The dialog starts with its rebuild timer pending, then lists three rows because the preview
// entry is left out.
void ChannelEditorsTest::listDialogShowsEveryChannel() {
    EditorFixture f({"a|Nasa TV|news|True|Nasa", Preview, "c|Radio 4||True|Radio"},
                    {"u|Mine|my own|False|Favorites"});
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Ammend Channels"));
    QVERIFY(f.dialog->DoListTimer->isActive());
    QVERIFY(f.listed(3));
    QVERIFY(!f.dialog->DoListTimer->isActive());
    QTreeWidget* list = f.dialog->list();
    QCOMPARE(listTexts(list),
             (QStringList{"1|Nasa TV|Nasa|news", "3|Radio 4|Radio|", "4|Mine|Favorites|my own"}));
    const QStringList headers{"CH #", "Discription", "Catagory", "Comments"};
    const int widths[] = {50, 390, 90, 800};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(list->headerItem()->text(i), headers.at(i));
        QCOMPARE(list->header()->sectionSize(i), widths[i]);
    }
    // Narrowing the category column to 20 is expected to stop at 70.
    list->header()->resizeSection(2, 20);
    QCOMPARE(list->header()->sectionSize(2), 70);
    for (const char* caption : {"Close", "Add Channel", "Edit Channel", "Delete Channel"}) {
        bool found = false;
        for (const QPushButton* b : f.dialog->findChildren<QPushButton*>())
            found = found || b->text() == QLatin1String(caption);
        QVERIFY2(found, caption);
    }
    QTest::mouseClick(f.dialog->closeButton, Qt::LeftButton);
    QVERIFY(!f.dialog->isVisible());
}

// Row 0 is the standard "Nasa TV" and row 3 the user one; both resolve by name to user position 2.
void ChannelEditorsTest::editActsOnTheUserChannel_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("the user row, Edit Channel") << 3 << false;
    QTest::newRow("the standard row of that name, Edit Channel") << 0 << false;
    QTest::newRow("the user row, double-click") << 3 << true;
}

// A user channel that bears a standard channel's name is edited as the user channel; the
// change is in "User Channels.dat" at once, as CR LF records.
void ChannelEditorsTest::editActsOnTheUserChannel() {
    QFETCH(int, row);
    QFETCH(bool, doubleClick);
    EditorFixture f({"a|Nasa TV|news|True|Nasa", "c|Radio 4||True|Radio"},
                    {"x|Other||False|Radio", "n|Nasa TV|mine|False|Nasa"});
    // Four rows: two standard channels, then "Other" and the user "Nasa TV".
    QVERIFY(f.listed(4));
    QStringList seen;
    f.answer = [&](ChannelDetailsForm& form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("Edit Channels"));
        // The channel number is shown only when adding, not when editing.
        QVERIFY(!form.ChNo->isVisible());
        seen << form.CHLink->text() << form.CHName->text() << form.CHDesc->toPlainText()
             << form.ChanCat->currentText();
        QVERIFY(form.actionButton->isEnabled());
        QCOMPARE(form.actionButton->text(), QStringLiteral("Save"));
        form.CHName->setText(QStringLiteral("My Nasa"));
        // The two-line description is stored through singleLineField as "two lines".
        form.CHDesc->setPlainText(QStringLiteral("two\nlines"));
        form.ChanCat->setEditText(QStringLiteral("Favorites"));
        QTest::mouseClick(form.actionButton, Qt::LeftButton);
    };
    if (doubleClick) {
        QTreeWidget* list = f.dialog->list();
        const QRect cell = list->visualItemRect(list->topLevelItem(row));
        QVERIFY(cell.isValid());
        // An item view takes a double-click as one only after the press that selects.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        f.select(row);
        QTest::mouseClick(f.dialog->editButton, Qt::LeftButton);
    }
    // Whichever row or gesture is used, the editor opens on user position 2.
    QCOMPARE(f.editorsShown, QStringList{"EditChannels:2"});
    QCOMPARE(seen, (QStringList{"n", "Nasa TV", "mine", "Nasa"}));
    QCOMPARE(f.userFile(),
             channelFile({"x|Other||False|Radio", "n|My Nasa|two lines|False|Favorites"}));
    // Only the Edit Channel button path runs the reload callback; the double-click path does not.
    QCOMPARE(f.reloads, doubleClick ? 0 : 1);
    // A saved edit schedules a list rebuild instead of rebuilding at once.
    QVERIFY(f.dialog->DoListTimer->isActive());
    QTRY_VERIFY(listTexts(f.dialog->list()).contains("4|My Nasa|Favorites|two lines"));
    QVERIFY(f.boxes.texts().isEmpty());

    // "Close" stores nothing.
    f.answer = [](ChannelDetailsForm& form) {
        form.CHName->setText(QStringLiteral("Not kept"));
        QTest::mouseClick(form.closeButton, Qt::LeftButton);
    };
    QVERIFY(f.settled());
    f.select(3);
    QTest::mouseClick(f.dialog->editButton, Qt::LeftButton);
    QCOMPARE(f.userFile(),
             channelFile({"x|Other||False|Radio", "n|My Nasa|two lines|False|Favorites"}));
    QCOMPARE(f.state.UserChannels.at(2).Name, QStringLiteral("My Nasa"));
}

// A user channel marked locked opens read-only with Save disabled, yet can still be deleted after
// a yes/no confirmation.
void ChannelEditorsTest::lockedChannelIsReadOnlyButCanBeRemoved() {
    EditorFixture f({}, {"l|Locked One|fixed|True|Radio", "o|Open||False|Radio"});
    QVERIFY(f.listed(2));
    f.answer = [](ChannelDetailsForm& form) {
        QCOMPARE(form.CHName->text(), QStringLiteral("Locked One"));
        for (QLineEdit* field : {form.CHName, form.CHLink})
            QVERIFY(field->isReadOnly());
        QVERIFY(form.CHDesc->isReadOnly());
        QVERIFY(!form.ChanCat->isEnabled());
        QVERIFY(!form.actionButton->isEnabled());
        QTest::mouseClick(form.closeButton, Qt::LeftButton);
    };
    f.select(0);
    QTest::mouseClick(f.dialog->editButton, Qt::LeftButton);
    QCOMPARE(f.editorsShown, QStringList{"EditChannels:1"});
    const QByteArray before = channelFile({"l|Locked One|fixed|True|Radio", "o|Open||False|Radio"});
    QCOMPARE(f.userFile(), before);

    // The next box, the removal confirmation, is answered yes.
    f.boxes.boxes.answers = {true};
    QVERIFY(f.settled());
    f.select(0);
    QTest::mouseClick(f.dialog->deleteButton, Qt::LeftButton);
    QCOMPARE(f.boxes.texts(),
             QStringList{QStringLiteral("Are you sure you want to remove \n\nLocked One")});
    QVERIFY(f.boxes.boxes.shown.last().message.yesNo);
    QCOMPARE(f.userFile(), channelFile({"o|Open||False|Radio"}));
    QCOMPARE(listTexts(f.dialog->list()), QStringList{"1|Open|Radio|"});
}

// Two user channels of one name: the row of the second acts on the first.
void ChannelEditorsTest::deleteActsOnTheLowerPosition() {
    // The list shows "Std", then Twin(first), then Twin(second). Row 2 is the second Twin, but
    // lookup by name resolves it to position 1.
    EditorFixture f({"s|Std||True|Radio"},
                    {"one|Twin|first|False|Radio", "two|Twin|second|False|Radio"});
    QVERIFY(f.listed(3));
    // No: nothing changes.
    f.select(2);
    QTest::mouseClick(f.dialog->deleteButton, Qt::LeftButton);
    // With no answers scripted, the confirmation is shown once and the file is left unchanged.
    QCOMPARE(f.boxes.boxes.count(), 1);
    const QByteArray both =
        channelFile({"one|Twin|first|False|Radio", "two|Twin|second|False|Radio"});
    QCOMPARE(f.userFile(), both);

    // Editing the second row opens the first.
    f.answer = [](ChannelDetailsForm& form) {
        QCOMPARE(form.CHDesc->toPlainText(), QStringLiteral("first"));
        QTest::mouseClick(form.closeButton, Qt::LeftButton);
    };
    f.select(2);
    QTest::mouseClick(f.dialog->editButton, Qt::LeftButton);
    QCOMPARE(f.editorsShown, QStringList{"EditChannels:1"});

    f.boxes.boxes.answers = {true};
    QVERIFY(f.settled());
    f.select(2);
    QTest::mouseClick(f.dialog->deleteButton, Qt::LeftButton);
    // Deleting from the second Twin's row removes the first one.
    QCOMPARE(f.userFile(), channelFile({"two|Twin|second|False|Radio"}));
    QCOMPARE(listTexts(f.dialog->list()), (QStringList{"1|Std|Radio|", "2|Twin|Radio|second"}));
}

// Standard channels can be neither edited nor removed. The editor is refused before it opens, and
// no reload runs.
void ChannelEditorsTest::standardChannelCannotChange() {
    EditorFixture f({"s|Std||True|"}, {"u|Mine||False|Radio"});
    QVERIFY(f.listed(2));
    // Gone, so that the delete's save shows in it.
    QFile::remove(f.env.path("Channels.dat"));
    f.select(0);
    QTest::mouseClick(f.dialog->editButton, Qt::LeftButton);
    QCOMPARE(f.boxes.texts(), QStringList{"This channel can not be edited"});
    QVERIFY(f.editorsShown.isEmpty());
    QCOMPARE(f.reloads, 0);

    f.boxes.clear();
    f.boxes.boxes.answers = {true};
    QTest::mouseClick(f.dialog->deleteButton, Qt::LeftButton);
    // After the refusal, both files are still saved. The standard record's empty category comes
    // back as "Sky at Night" in the rewritten Channels.dat.
    QCOMPARE(f.boxes.texts(), (QStringList{"Are you sure you want to remove \n\nStd",
                                           "This channel can not be removed"}));
    // The list is rebuilt and both files are written all the same.
    QCOMPARE(readAll(f.env.path("Channels.dat")), channelFile({"s|Std||True|Sky at Night"}));
    QCOMPARE(f.userFile(), channelFile({"u|Mine||False|Radio"}));
    QCOMPARE(f.dialog->list()->topLevelItemCount(), 2);
}

// Adding offers the next user position, 2 here, and four fixed categories; a channel without a
// description is not added. The new row is numbered 3, one standard plus two user channels.
void ChannelEditorsTest::addChannel() {
    EditorFixture f({"s|Std||True|Radio"}, {"u|Mine||False|Radio"});
    QVERIFY(f.listed(2));
    int step = 0;
    f.answer = [&](ChannelDetailsForm& form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("Add Channel"));
        QCOMPARE(form.ChNo->text(), QStringLiteral("2"));
        QVERIFY(form.ChNo->isVisible());
        // Typing starts in the name, not in the informative number.
        QCOMPARE(form.focusWidget(), form.CHName);
        QStringList offered;
        for (int i = 0; i < form.ChanCat->count(); ++i)
            offered << form.ChanCat->itemText(i);
        QCOMPARE(offered, (QStringList{"Nasa", "Sky at Night", "Radio", "Favorites"}));
        QTest::keyClicks(form.CHName, QStringLiteral("Jazz FM"));
        QTest::keyClicks(form.CHLink, QStringLiteral("https://example.org/jazz"));
        // Without a description the add is ignored, without a message.
        QTest::mouseClick(form.actionButton, Qt::LeftButton);
        QVERIFY(form.isVisible());
        ++step;
        QTest::keyClicks(form.CHDesc, QStringLiteral("Smooth"));
        // Index 3 of the offered categories is "Favorites".
        form.ChanCat->setCurrentIndex(3);
        QTest::mouseClick(form.actionButton, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        ++step;
    };
    QTest::mouseClick(f.dialog->addButton, Qt::LeftButton);
    QCOMPARE(step, 2);
    QCOMPARE(f.editorsShown, QStringList{"AddChannel:2"});
    QCOMPARE(f.userFile(),
             channelFile({"u|Mine||False|Radio",
                          "https://example.org/jazz|Jazz FM|Smooth|False|Favorites"}));
    QVERIFY(f.boxes.texts().isEmpty());
    QTRY_COMPARE(listTexts(f.dialog->list()).value(2),
                 QStringLiteral("3|Jazz FM|Favorites|Smooth"));
    // "Favorites", as the editor offers it, files the channel under no group of the tree.
    f.tab->BuildTreeView();
    QVERIFY(f.tab->treeView()
                ->findItems(QStringLiteral("Jazz FM"), Qt::MatchExactly | Qt::MatchRecursive)
                .isEmpty());
}

// Adding to a table already at MaxChannels shows one message mentioning "full", keeps the editor
// open, and changes neither the count nor the file.
void ChannelEditorsTest::addToAFullTableSaysSo() {
    QStringList user;
    for (int i = 1; i <= SharedState::MaxChannels; ++i)
        user << QStringLiteral("l%1|n%1|d|False|Radio").arg(i);
    EditorFixture f({}, user);
    QVERIFY(f.listed(SharedState::MaxChannels));
    const QByteArray before = f.userFile();
    f.answer = [](ChannelDetailsForm& form) {
        form.CHName->setText(QStringLiteral("One more"));
        form.CHDesc->setPlainText(QStringLiteral("d"));
        form.CHLink->setText(QStringLiteral("l"));
        QTest::mouseClick(form.actionButton, Qt::LeftButton);
        QVERIFY(form.isVisible());
        QTest::mouseClick(form.closeButton, Qt::LeftButton);
    };
    QTest::mouseClick(f.dialog->addButton, Qt::LeftButton);
    QCOMPARE(f.boxes.boxes.count(), 1);
    QVERIFY(f.boxes.boxes.lastText().contains(QLatin1String("full")));
    QCOMPARE(f.state.UserChannelCount, SharedState::MaxChannels);
    QCOMPARE(f.userFile(), before);
}

// Opened on its own (F12 on the Prefs tab), the editor has no channel to show.
void ChannelEditorsTest::editorWithoutAChannelIsReadOnly() {
    EditorFixture f({}, {"u|Mine||False|Radio"});
    // Position 0 means no channel, so the editor opens empty, read-only and without a usable
    // action button.
    EditChannels editor(f.editing, 0);
    editor.show();
    QVERIFY(editor.CHName->text().isEmpty());
    QVERIFY(editor.CHName->isReadOnly());
    QVERIFY(!editor.actionButton->isEnabled());
    QVERIFY(!editor.ChNo->isVisible());
}

QTEST_MAIN(ChannelEditorsTest)
#include "test_channel_editors.moc"
