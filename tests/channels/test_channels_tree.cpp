/*
 * Tests how the TV tab loads and saves the channel catalogue, builds the channel tree from it, and
 * reacts to tree, selector and sidebar input. Each test makes a TvFixture, writes pipe-separated
 * channel records into the standard and user files, then drives the tab through LoadChannels,
 * BuildTreeView, SaveChannels, clicks and keys. Results are checked in the selector items, the
 * player's source, the shared state and the rewritten files. A local HTTP server started once in
 * initTestCase serves a short WAV, so any record whose link is m_wavUrl really plays. Data-driven
 * tests take their rows from the matching _data methods.
 */
#include "ChannelTestSupport.h"
#include "channels/ChannelCatalogue.h"
#include "channels/ChannelTree.h"
#include "channels/TvTab.h"
#include "platform/AppPaths.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/StreamPlayer.h"
#include "support/MediaFixtures.h"
#include "support/TempAppEnv.h"
#include "support/TestHttpServer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace channels;

namespace {

// Collects every item text in order, blanks included, so padding and the trailing "More..." entry
// are compared too.
QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Takes the second pipe-separated field of each record, which the tests use as the channel name:
// "u1|Mine||False|Radio" gives "Mine".
QStringList names(const QStringList& records) {
    QStringList out;
    for (const QString& r : records)
        out << r.section(u'|', 1, 1);
    return out;
}

// Cuts the list to n, then appends empty strings up to n. Two names with n = 12 give those two
// plus ten blanks; fifteen names give the first twelve.
QStringList padded(const QStringList& list, int n) {
    QStringList out = list.mid(0, n);
    while (out.size() < n)
        out << QString();
    return out;
}

// "Group [icon]" for a group node, "  Name [icon]" for a channel node.
QStringList treeDump(const QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* g = tree->topLevelItem(i);
        // The icon is read as a string from NodeIconRole, so the dump checks icon names without
        // comparing images.
        out << QStringLiteral("%1 [%2]").arg(g->text(0), g->data(0, NodeIconRole).toString());
        for (int j = 0; j < g->childCount(); ++j) {
            const QTreeWidgetItem* c = g->child(j);
            out << QStringLiteral("  %1 [%2]").arg(c->text(0), c->data(0, NodeIconRole).toString());
        }
    }
    return out;
}

// The click goes to the centre of the node's visual rectangle, which only lands on the node once
// it has been scrolled into view.
void clickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

} // namespace

// Every test shares the server and tone URL that initTestCase sets up once; each test builds its
// own TvFixture.
class ChannelTreeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void catalogueAndSelectors_data();
    void catalogueAndSelectors();
    void tree_data();
    void tree();
    void labelsCannotBeEdited();
    void treeClicks();
    void selectorClicks();
    void sidebar_data();
    void sidebar();
    void shippedCatalogue();

private:
    // Serves the WAV fixture for the whole run; it must be listening before any test writes
    // m_wavUrl into a record.
    TestHttpServer m_server;
    // Full URL of /tone.wav on m_server. It is empty until initTestCase has run.
    QString m_wavUrl;
};

void ChannelTreeTest::initTestCase() {
    // If the server cannot listen, the whole run fails here, before any test uses the URL.
    QVERIFY(m_server.listen());
    TestHttpServer::Response wav;
    wav.body = mediafixtures::makeWav(3000);
    wav.contentType = "audio/wav";
    m_server.setResponse("/tone.wav", wav);
    m_wavUrl = m_server.url("/tone.wav");
}

// Lookup entries read "name=S1" for standard position 1, "U2" for user position 2, and "-" when no
// channel is expected.
void ChannelTreeTest::catalogueAndSelectors_data() {
    QTest::addColumn<bool>("filesMissing");
    QTest::addColumn<QStringList>("standardIn");
    QTest::addColumn<QStringList>("userIn");
    QTest::addColumn<QStringList>("standardLoaded");
    QTest::addColumn<QStringList>("lookups"); // "name=S1", "name=U2", "name=-"
    QTest::addColumn<QString>("comboText");

    // With no files at all, loading must still create both files and leave both tables empty.
    QTest::newRow("missing files") << true << QStringList{} << QStringList{} << QStringList{}
                                   << QStringList{"Nasa TV=-"} << "Select Channel...";
    QTest::newRow("empty standard file, user channels")
        << false << QStringList{} << QStringList{"u1|Mine||False|Radio", "u2|Yours|d|False|"}
        << QStringList{} << QStringList{"Mine=U1", "Yours=U2"} << "Mine";
    // The standard record with an empty category is expected back as "Sky at Night". The user
    // record with an empty category loads unchanged, because userIn is compared as written.
    QTest::newRow("empty category becomes Sky at Night in the standard file only")
        << false << QStringList{"s1|Stars|About stars|True|", "s2|Nasa TV|d|True|Nasa"}
        << QStringList{"u1|Mine||False|"}
        << QStringList{"s1|Stars|About stars|True|Sky at Night", "s2|Nasa TV|d|True|Nasa"}
        << QStringList{"Stars=S1", "Mine=U1"} << "Nasa TV";
    // Nasa TV appears at positions 1 and 3 and resolves to S1, so the first match wins. Radio X
    // exists in both tables and resolves to S2, so standard wins over user. "nasa tv" finds
    // nothing, so case counts.
    QTest::newRow("shadowing by position and by table")
        << false
        << QStringList{"a|Nasa TV||True|Nasa", "b|Radio X||True|Radio", "c|Nasa TV||True|Nasa"}
        << QStringList{"d|Radio X||False|Radio", "e|Mine||False|Radio"}
        << QStringList{"a|Nasa TV||True|Nasa", "b|Radio X||True|Radio", "c|Nasa TV||True|Nasa"}
        << QStringList{"Nasa TV=S1", "Radio X=S2", "Mine=U2", "nasa tv=-"} << "Radio X";
    // Produces l1|C1 to l15|C15, more channels than the twelve selector slots. The edit text "C14"
    // must survive even though C14 is not among the listed items.
    QStringList fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen << QStringLiteral("l%1|C%1|d|True|Nasa").arg(i);
    QTest::newRow("fifteen channels")
        << false << fifteen << QStringList{} << fifteen << QStringList{"C15=S15"} << "C14";
}

void ChannelTreeTest::catalogueAndSelectors() {
    QFETCH(bool, filesMissing);
    QFETCH(QStringList, standardIn);
    QFETCH(QStringList, userIn);
    QFETCH(QStringList, standardLoaded);
    QFETCH(QStringList, lookups);
    QFETCH(QString, comboText);

    // A fresh fixture per row keeps the files and shared state of one row from leaking into the
    // next.
    TvFixture f;
    if (!filesMissing)
        f.writeChannels(standardIn, userIn);
    // Set before the load, so the comparison after it shows that loading keeps the typed text.
    f.combo()->setEditText(comboText);

    f.tab->LoadChannels();
    if (filesMissing) {
        QVERIFY(QFile::exists(f.env.path("channels.dat")));
        QVERIFY(QFile::exists(f.env.path("User channels.dat")));
    }
    QCOMPARE(tableTexts(f.state.StandardChannels, f.state.StandardChannelCount), standardLoaded);
    QCOMPARE(tableTexts(f.state.UserChannels, f.state.UserChannelCount), userIn);
    // Each lookup is checked twice: the free function findChannel must give the expected table and
    // position, and the tab's FindChannel must agree on success and copy out the same record.
    for (const QString& lookup : lookups) {
        const QString name = lookup.section(u'=', 0, 0);
        const QString expected = lookup.section(u'=', 1);
        const auto ref = channels::findChannel(f.state, name);
        const QString got = !ref ? QStringLiteral("-")
                                 : (ref->table == ChannelTable::Standard ? u'S' : u'U') +
                                       QString::number(ref->position);
        QCOMPARE(got, expected);
        ChannelRecord found;
        QCOMPARE(f.tab->FindChannel(name, &found), bool(ref));
        if (ref)
            QCOMPARE(found, channelAt(f.state, *ref));
    }

    // After a load: twelve standard names (blank past the count) and "More...".
    QCOMPARE(items(f.combo()), padded(names(standardLoaded), 12) << MoreEntry);
    QCOMPARE(f.combo()->currentText(), comboText);
    // The start-up selector is not padded: the last-channel entry, then every standard name, then
    // every user name.
    QCOMPARE(items(&f.start),
             QStringList{LastChannelEntry} + names(standardLoaded) + names(userIn));
    QCOMPARE(f.start.currentText(), LastChannelEntry);

    // After a save: ten, and the files hold what the tables hold.
    QVERIFY(f.tab->SaveChannels());
    QCOMPARE(items(f.combo()), padded(names(standardLoaded), 10) << MoreEntry);
    QCOMPARE(f.combo()->currentText(), comboText);
    // The rewritten files must match the loaded tables, including the category filled in for an
    // empty one.
    QCOMPARE(readAll(f.env.path("Channels.dat")), channelFile(standardLoaded));
    QCOMPARE(readAll(f.env.path("User Channels.dat")), channelFile(userIn));

    // Reading the saved files into a fresh SharedState must give the same counts and tables, which
    // proves the save round-trips.
    SharedState reread;
    ChannelCatalogue(reread).load();
    QCOMPARE(reread.StandardChannelCount, f.state.StandardChannelCount);
    QCOMPARE(reread.UserChannelCount, f.state.UserChannelCount);
    QCOMPARE(reread.StandardChannels, f.state.StandardChannels);
    QCOMPARE(reread.UserChannels, f.state.UserChannels);
}

// Four groups always appear in this order with these icons, even when no channels exist.
void ChannelTreeTest::tree_data() {
    QTest::addColumn<QStringList>("standard");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("dump");

    const QStringList groups = {"Nasa [Shuttle]", "Sky at Night [Stars]", "Radio [Radio]",
                                "Favourites [Favorites]"};
    QTest::newRow("no channels") << QStringList{} << QStringList{} << groups;
    // Per the expected dump, only the four named categories appear: Weather, user "Favorites",
    // lowercase "nasa" and the user preview record are left out. The standard preview goes under
    // Nasa, a blank category goes to Sky at Night, duplicates stay, and standard channels precede
    // user ones. User channels under Sky at Night show the Shuttle icon.
    QTest::newRow("every kind of category")
        << QStringList{"s|Nasa TV||True|Nasa",
                       "p|--Nasa Channels Preview--||True|--Nasa Channels Preview--",
                       "s|Comets|||",
                       "s|Jazz||True|Radio",
                       "s|Best||True|Favourites",
                       "s|Weather||True|Weather",
                       "s|Nasa TV|second copy|True|Nasa"}
        << QStringList{"u|My Sky||False|Sky at Night",
                       "u|My Preview||False|--Nasa Channels Preview--",
                       "u|My Nasa||False|Nasa",
                       "u|My Fav||False|Favorites",
                       "u|My Radio||False|Radio",
                       "u|My Best||False|Favourites",
                       "u|Odd||False|nasa"}
        << QStringList{"Nasa [Shuttle]",
                       "  Nasa TV [Shuttle]",
                       "  --Nasa Channels Preview-- [Shuttle]",
                       "  Nasa TV [Shuttle]",
                       "  My Nasa [Shuttle]",
                       "Sky at Night [Stars]",
                       "  Comets [Stars]",
                       "  My Sky [Shuttle]",
                       "Radio [Radio]",
                       "  Jazz [Radio]",
                       "  My Radio [Radio]",
                       "Favourites [Favorites]",
                       "  Best [Favorites]",
                       "  My Best [Favorites]"};
}

void ChannelTreeTest::tree() {
    QFETCH(QStringList, standard);
    QFETCH(QStringList, user);
    QFETCH(QStringList, dump);

    TvFixture f;
    f.writeChannels(standard, user);
    f.tab->BuildTreeView();
    ChannelTree* tree = f.tab->treeView();
    QCOMPARE(tree->objectName(), QStringLiteral("TreeView1"));
    QCOMPARE(treeDump(tree), dump);

    // After the build, the first group is current and still collapsed.
    QTreeWidgetItem* nasa = tree->topLevelItem(0);
    QCOMPARE(tree->currentItem(), nasa);
    QVERIFY(!nasa->isExpanded());

    // Keys: the group name, or group and channel name run together; never twice.
    QSet<QString> keys;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = tree->topLevelItem(i);
        QCOMPARE(g->data(0, NodeKeyRole).toString(), g->text(0));
        QCOMPARE(g->data(0, NodeTagRole).toString(), g->text(0));
        keys.insert(g->data(0, NodeKeyRole).toString());
        for (int j = 0; j < g->childCount(); ++j) {
            QTreeWidgetItem* c = g->child(j);
            const QString key = c->data(0, NodeKeyRole).toString();
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            // Only the prefix is fixed: the two Nasa TV nodes share "NasaNasa TV", yet the set
            // check requires their full keys to differ.
            QVERIFY(key.startsWith(g->text(0) + c->text(0)));
            QCOMPARE(c->data(0, NodeTagRole).toString(), c->text(0));
        }
    }
    if (QTreeWidgetItem* first = nasa->child(0))
        QCOMPARE(first->data(0, NodeKeyRole).toString(), QStringLiteral("NasaNasa TV"));

    // The build ends with a save: the defaults are in the file.
    QCOMPARE(readAll(f.env.path("Channels.dat")),
             channelFile(tableTexts(f.state.StandardChannels, f.state.StandardChannelCount)));
}

// Tries three routes to an editor (editItem, F2 and a double-click); none may open one or change
// the label.
void ChannelTreeTest::labelsCannotBeEdited() {
    TvFixture f;
    f.writeChannels({"s|Nasa TV||True|Nasa"}, {});
    f.tab->BuildTreeView();
    f.tab->show();
    // Sidebar with x = 0 shows the tree panel, so the node can be reached.
    f.tab->Sidebar(0);
    ChannelTree* tree = f.tab->treeView();
    QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
    tree->expandAll();
    tree->setCurrentItem(node);
    tree->editItem(node);
    QTest::keyClick(tree, Qt::Key_F2);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QVERIFY(!tree->isPersistentEditorOpen(node));
    QVERIFY(!tree->findChild<QLineEdit*>());
    QCOMPARE(node->text(0), QStringLiteral("Nasa TV"));
}

void ChannelTreeTest::treeClicks() {
    TvFixture f;
    f.writeChannels({m_wavUrl + "|Tone||True|Radio", "s|Radio||True|Radio",
                     "p|--Nasa Channels Preview--||True|--Nasa Channels Preview--"},
                    {});
    f.tab->BuildTreeView();
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    f.tab->Sidebar(0);
    ChannelTree* tree = f.tab->treeView();
    tree->expandAll();
    f.combo()->setEditText(QStringLiteral("Jazz"));
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();

    // A group node, or a channel that bears a group's name: nothing changes.
    for (QTreeWidgetItem* node : {tree->topLevelItem(2), tree->topLevelItem(2)->child(1)}) {
        clickNode(tree, node);
        QCOMPARE(f.combo()->currentText(), QStringLiteral("Jazz"));
        QCOMPARE(f.player->source(), QString());
        QVERIFY(f.tab->treePanel()->isVisible());
    }

    // The preview entry opens the wall; the panel stays out and nothing plays.
    f.state.StarfieldRunning = true;
    // The Nasa group's only child here is the preview record.
    clickNode(tree, tree->topLevelItem(0)->child(0));
    QCOMPARE(f.combo()->currentText(), PreviewEntry);
    QVERIFY(f.state.PreviewShown);
    QVERIFY(!f.state.StarfieldRunning);
    QCOMPARE(f.player->source(), QString());
    QVERIFY(f.tab->treePanel()->isVisible());

    // A channel plays and the panel folds away.
    clickNode(tree, tree->topLevelItem(2)->child(0));
    QCOMPARE(f.combo()->currentText(), QStringLiteral("Tone"));
    QCOMPARE(f.player->source(), m_wavUrl);
    QVERIFY(!f.tab->treePanel()->isVisible());
    QVERIFY(boxes.texts().isEmpty());

    // Enter on a node is a click.
    f.player->stop();
    f.player->setSource(QString());
    f.combo()->setEditText(QStringLiteral("Jazz"));
    f.tab->Sidebar(0);
    tree->setCurrentItem(tree->topLevelItem(2));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(f.combo()->currentText(), QStringLiteral("Jazz"));
    tree->setCurrentItem(tree->topLevelItem(2)->child(0));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(f.combo()->currentText(), QStringLiteral("Tone"));
    QCOMPARE(f.player->source(), m_wavUrl);
    QVERIFY(!f.tab->treePanel()->isVisible());
}

void ChannelTreeTest::selectorClicks() {
    TvFixture f;
    f.writeChannels({"s1|Nasa TV||True|Nasa",
                     "p|--Nasa Channels Preview--||True|--Nasa Channels Preview--",
                     m_wavUrl + "|Tone||True|Radio"},
                    {"u1|Mine||False|Radio", m_wavUrl + "?user|Yours||False|Radio"});
    f.tab->LoadChannels();
    f.tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tab.get()));
    QComboBox* combo = f.combo();
    MessageBoxLog& boxes = f.boxes;
    boxes.clear();

    // "More..." brings the full list and asks for a choice.
    QCOMPARE(combo->itemText(12), MoreEntry);
    pick(combo, 12);
    // The full list puts standard names first, then the separator, then user names, and adds no
    // padding.
    const QStringList full = {"Nasa TV", PreviewEntry, "Tone", CustomSeparator, "Mine", "Yours"};
    QCOMPARE(items(combo), full);
    QCOMPARE(combo->currentText(), SelectChannelEntry);

    // The separator does nothing; the list stays.
    pick(combo, 3);
    QCOMPARE(items(combo), full);
    QCOMPARE(f.player->source(), QString());
    QVERIFY(boxes.texts().isEmpty());

    // A user channel plays.
    pick(combo, 5);
    QCOMPARE(combo->currentText(), QStringLiteral("Yours"));
    QCOMPARE(f.player->source(), m_wavUrl + "?user");
    f.player->stop();

    // The full list stays until the catalogue is read or written again.
    f.tab->SaveChannels();
    // Ten padded slots plus "More...", as after any save, while the current text keeps the last
    // pick.
    QCOMPARE(items(combo).size(), 11);
    QCOMPARE(combo->currentText(), QStringLiteral("Yours"));

    // A blank entry of the short list asks for a channel.
    pick(combo, 6);
    QCOMPARE(boxes.texts(), QStringList{"Please Select a Channel"});
    QCOMPARE(f.player->source(), m_wavUrl + "?user");

    // The preview entry opens the wall with the starfield on.
    f.state.StarfieldRunning = false;
    pick(combo, 1);
    QVERIFY(f.state.PreviewShown);
    QVERIFY(f.state.StarfieldRunning);
    QCOMPARE(f.player->source(), m_wavUrl + "?user");
    // Still only the one earlier message; the preview adds none.
    QCOMPARE(boxes.texts().size(), 1);

    // Typing a name and leaving the field is not a pick: nothing starts.
    QApplication::setActiveWindow(f.tab.get());
    QVERIFY(QTest::qWaitForWindowActive(f.tab.get()));
    combo->lineEdit()->setFocus();
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Tone"));
    f.tab->treeView()->setFocus();
    QTRY_VERIFY(!combo->lineEdit()->hasFocus());
    QCOMPARE(combo->currentText(), QStringLiteral("Tone"));
    QCOMPARE(f.player->source(), m_wavUrl + "?user");
}

// The edge lies at 210: x up to 209 shows the panel, 210 and beyond hide it.
void ChannelTreeTest::sidebar_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("shown");
    QTest::newRow("left edge") << 0 << true;
    QTest::newRow("just inside") << 209 << true;
    QTest::newRow("just outside") << 210 << false;
    QTest::newRow("far right") << 5000 << false;
}

void ChannelTreeTest::sidebar() {
    QFETCH(int, x);
    QFETCH(bool, shown);
    TvFixture f;
    f.tab->show();
    // Starting from the opposite state means each row checks a real change.
    f.tab->Sidebar(shown ? 1000 : 0); // start from the other side
    f.tab->Sidebar(x);
    auto* timer = f.tab->findChild<QTimer*>(QStringLiteral("MouseTimer"));
    QVERIFY(timer);
    QCOMPARE(f.tab->treePanel()->isVisible(), shown);
    // MouseTimer runs exactly while the panel is shown.
    QCOMPARE(timer->isActive(), shown);
}

void ChannelTreeTest::shippedCatalogue() {
    TvFixture f;
    // Copies the shipped data into the fixture's temporary home; an empty result fails the test.
    QVERIFY(!platform::installShippedData(platform::shippedDataFolder(), f.env.home()).isEmpty());
    f.tab->BuildTreeView();
    QCOMPARE(
        treeDump(f.tab->treeView()),
        (QStringList{"Nasa [Shuttle]", "  Nasa TV [Shuttle]", "  Nasa Weather [Shuttle]",
                     "  Nasa LC39 (Channel 3) [Shuttle]", "  Space Station Processing [Shuttle]",
                     "  Nasa AE TV 1 [Shuttle]", "  Nasa AE TV 2 [Shuttle]",
                     "  Nasa AE TV 3 [Shuttle]", "  Nasa AE TV 4 [Shuttle]",
                     "  --Nasa Channels Preview-- [Shuttle]", "Sky at Night [Stars]",
                     "  Sky at Night Highlights [Stars]", "  Night Sky Guide [Stars]",
                     "Radio [Radio]", "  BBC World Service [Radio]", "  BBC Radio 4 [Radio]",
                     "  NPR News [Radio]", "Favourites [Favorites]", "  ISS Live [Favorites]"}));
    // Every channel the preview wall starts is in the list.
    for (const char* name :
         {"Nasa TV", "Nasa Weather", "Nasa LC39 (Channel 3)", "Space Station Processing",
          "Nasa AE TV 1", "Nasa AE TV 2", "Nasa AE TV 3", "Nasa AE TV 4"})
        QVERIFY2(f.tab->FindChannel(QLatin1String(name)), name);
    // Eleven is ten padded slots plus "More...", the count left by the save that ends a tree
    // build.
    QCOMPARE(f.combo()->count(), 11);
    // The saved file must hold this name followed by CRLF line endings.
    QVERIFY(readAll(f.env.path("Channels.dat")).contains("Night Sky Guide\r\n"));
    QCOMPARE(f.state.StandardChannels[14].Category, QStringLiteral("Sky at Night"));
}

QTEST_MAIN(ChannelTreeTest)
#include "test_channels_tree.moc"
