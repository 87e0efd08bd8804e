/*
 * Tests ChannelCatalogue, which loads Channels.dat and User Channels.dat from the temporary
 * application folder into the two tables of a SharedState and writes them back with save. Each
 * table is indexed from 1, holds up to 100 records in a vector of MaxChannels + 1 entries, and has
 * a matching count field. Each test builds a fresh SharedState and catalogue and calls load before
 * save. The cases cover files in other line-end and encoding forms, more records than fit, name
 * lookup, line breaks inside fields, file name spellings, and a file that cannot be read.
 */
#include "ChannelTestSupport.h"
#include "channels/ChannelCatalogue.h"
#include "support/TempAppEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

using namespace channels;

namespace {

// Both bounds are included, so numberedRecords(1, 3) gives C1, C2 and C3, each with category Nasa.
QStringList numberedRecords(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("http://127.0.0.1/c%1|C%1|About %1|True|Nasa").arg(i);
    return out;
}

} // namespace

class ChannelCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void filesFromElsewhere_data();
    void filesFromElsewhere();
    void moreThanAHundredRecords();
    void findChannel_data();
    void findChannel();
    void lineBreakInFieldKeepsRecordsAligned();
    void fileNameSpellingsMeetInOneFile();
    void unreadableFileIsNotOverwritten();
};

void ChannelCatalogueTest::filesFromElsewhere_data() {
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QByteArray>("bytes");
    // The column records holds the expected record texts after load, and the column saved holds
    // the expected file bytes after save.
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QByteArray>("saved");

    const QStringList two = {QStringLiteral("http://a/1|Nasa TV|The agency|True|Nasa"),
                             QStringLiteral("http://a/2|Radio X||False|Radio")};
    QTest::newRow("program's own form") << true << channelFile(two) << two << channelFile(two);
    // A file with LF line ends loads the same record and is saved back in the CR LF form.
    QTest::newRow("LF only") << true << QByteArray("http://a/1\nNasa TV\nThe agency\nTrue\nNasa\n")
                             << QStringList{two[0]} << channelFile({two[0]});
    QTest::newRow("no line end after the last line")
        << true << QByteArray("http://a/1\r\nNasa TV\r\nThe agency\r\nTrue\r\nNasa")
        << QStringList{two[0]} << channelFile({two[0]});
    // A blank line inside a record is read as an empty field, not as a gap between records.
    QTest::newRow("blank lines inside a record")
        << true << QByteArray("http://a/2\r\nRadio X\r\n\r\nFalse\r\nRadio\r\n")
        << QStringList{two[1]} << channelFile({two[1]});
    // The second record ends in three blank lines, which give an empty description, an empty
    // fourth field and an empty category. A standard record then gets "Sky at Night".
    QTest::newRow("LF only with blank lines and an empty category")
        << true << QByteArray("http://a/2\nRadio X\n\nFalse\nRadio\nhttp://a/3\nStars\n\n\n\n")
        << QStringList{two[1], QStringLiteral("http://a/3|Stars|||Sky at Night")}
        << channelFile({two[1], QStringLiteral("http://a/3|Stars|||Sky at Night")});
    // The bytes that are not UTF-8 are decoded as Windows-1252, giving an e with an acute accent
    // and an en dash.
    QTest::newRow("Windows-1252 name")
        << true << QByteArray("http://a/4\r\nCaf\xe9 \x96 Radio\r\nd\r\nTrue\r\nRadio\r\n")
        << QStringList{QStringLiteral("http://a/4|Caf\u00e9 \u2013 Radio|d|True|Radio")}
        << channelFile({QStringLiteral("http://a/4|Caf\u00e9 \u2013 Radio|d|True|Radio")});
    // The half record at the end is dropped on load and is not written back.
    QTest::newRow("incomplete last record dropped")
        << true << channelFile(two) + "http://a/9\r\nHalf\r\n"
        << two << channelFile(two);
    QTest::newRow("empty file") << true << QByteArray() << QStringList{} << QByteArray();
    QTest::newRow("a lone line end") << true << QByteArray("\r\n") << QStringList{} << QByteArray();
    // Only standard records get the default category. A user record keeps its empty one, and its
    // bytes come back exactly as they were read.
    QTest::newRow("user record keeps an empty category")
        << false << QByteArray("http://u/1\r\nMine\r\n\r\nFalse\r\n\r\n")
        << QStringList{QStringLiteral("http://u/1|Mine||False|")}
        << QByteArray("http://u/1\r\nMine\r\n\r\nFalse\r\n\r\n");
    // In a file of the program's own form a lone LF belongs to its line; it is written
    // back as a blank so that every field stays one line.
    QTest::newRow("lone LF inside a CR LF file")
        << true << QByteArray("http://a/5\r\nTwo\nLines\r\nd\r\nTrue\r\nNasa\r\n")
        << QStringList{QStringLiteral("http://a/5|Two\nLines|d|True|Nasa")}
        << channelFile({QStringLiteral("http://a/5|Two Lines|d|True|Nasa")});
}

void ChannelCatalogueTest::filesFromElsewhere() {
    QFETCH(bool, standard);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, records);
    QFETCH(QByteArray, saved);

    TempAppEnv env;
    const QString file = env.path(standard ? "Channels.dat" : "User Channels.dat");
    QVERIFY(writeAll(file, bytes));

    SharedState state;
    ChannelCatalogue catalogue(state);
    catalogue.load();
    const auto& table = standard ? state.StandardChannels : state.UserChannels;
    const int count = standard ? state.StandardChannelCount : state.UserChannelCount;
    QCOMPARE(tableTexts(table, count), records);
    // The table keeps its full size of MaxChannels + 1 whatever the count is.
    QCOMPARE(table.size(), SharedState::MaxChannels + 1);

    QVERIFY(catalogue.save());
    QCOMPARE(readAll(file), saved);
}

void ChannelCatalogueTest::moreThanAHundredRecords() {
    TempAppEnv env;
    const QString file = env.path("Channels.dat");
    const QByteArray extra = "http://a/half\r\nHalf a record\r\n";
    // The file has 103 full records followed by half a record.
    const QByteArray original = channelFile(numberedRecords(1, 103)) + extra;
    QVERIFY(writeAll(file, original));

    SharedState state;
    ChannelCatalogue catalogue(state);
    catalogue.load();
    // Only the first 100 records fit into the table.
    QCOMPARE(state.StandardChannelCount, 100);
    QCOMPARE(state.StandardChannels.size(), 101);
    QCOMPARE(tableTexts(state.StandardChannels, 100), numberedRecords(1, 100));

    // What did not fit stays in the file, untouched, through a save.
    QVERIFY(catalogue.save());
    QCOMPARE(readAll(file), original);

    // Removing a channel makes room: the first record that did not fit moves up.
    for (int i = 1; i < state.StandardChannelCount; ++i)
        state.StandardChannels[i] = state.StandardChannels[i + 1];
    state.StandardChannels[100] = ChannelRecord{};
    state.StandardChannelCount = 99;
    QVERIFY(catalogue.save());
    // Save writes the 99 records in the table and then the part of the file that was never loaded:
    // records 101 to 103 and the half record.
    QCOMPARE(readAll(file), channelFile(numberedRecords(2, 103)) + extra);

    // The reload now fits record 101 into place 100.
    catalogue.load();
    QCOMPARE(state.StandardChannelCount, 100);
    QCOMPARE(tableTexts(state.StandardChannels, 100), numberedRecords(2, 101));
}

void ChannelCatalogueTest::findChannel_data() {
    QTest::addColumn<QStringList>("standardNames");
    QTest::addColumn<QStringList>("userNames");
    QTest::addColumn<QString>("name");
    // The column found holds S or U plus the position, or "-" when nothing matches.
    QTest::addColumn<QString>("found");

    const QStringList standard = {"Nasa TV", "Radio X", "Nasa TV"};
    const QStringList user = {"Mine", "Radio X", "Mine"};
    QTest::newRow("lowest standard position") << standard << user << "Nasa TV"
                                              << "S1";
    QTest::newRow("standard shadows user") << standard << user << "Radio X"
                                           << "S2";
    QTest::newRow("lowest user position") << standard << user << "Mine"
                                          << "U1";
    // Matching is case-sensitive, so "nasa tv" finds nothing in either table.
    QTest::newRow("case counts") << standard << user << "nasa tv"
                                 << "-";
    QTest::newRow("no such channel") << standard << user << "Select Channel..."
                                     << "-";
    QTest::newRow("empty tables") << QStringList{} << QStringList{} << "Nasa TV"
                                  << "-";
}

void ChannelCatalogueTest::findChannel() {
    QFETCH(QStringList, standardNames);
    QFETCH(QStringList, userNames);
    QFETCH(QString, name);
    QFETCH(QString, found);

    SharedState state;
    for (const QString& n : standardNames)
        state.StandardChannels[++state.StandardChannelCount].Name = n;
    for (const QString& n : userNames)
        state.UserChannels[++state.UserChannelCount].Name = n;
    // Left-overs past the counts are not channels.
    state.StandardChannels[state.StandardChannelCount + 1].Name = QStringLiteral("nasa tv");
    state.UserChannels[state.UserChannelCount + 1].Name = QStringLiteral("Select Channel...");

    const auto ref = channels::findChannel(state, name);
    // A found reference is turned into S or U followed by its position, for example S2 for place 2
    // of the standard table.
    const QString got = !ref ? QStringLiteral("-")
                             : (ref->table == ChannelTable::Standard ? u'S' : u'U') +
                                   QString::number(ref->position);
    QCOMPARE(got, found);
}

void ChannelCatalogueTest::lineBreakInFieldKeepsRecordsAligned() {
    TempAppEnv env;
    SharedState state;
    // The description holds a CR LF and a lone LF. On the reread both have become spaces, and the
    // second record still starts at its own URL.
    state.UserChannels[1] = record("http://u/1|Mine|first line\r\nsecond\nthird|False|Radio");
    state.UserChannels[2] = record("http://u/2|Yours||False|Nasa");
    state.UserChannelCount = 2;
    ChannelCatalogue catalogue(state);
    QVERIFY(catalogue.save());

    SharedState reread;
    // A temporary catalogue over a fresh state reads back the file the first one saved.
    ChannelCatalogue(reread).load();
    QCOMPARE(tableTexts(reread.UserChannels, reread.UserChannelCount),
             (QStringList{"http://u/1|Mine|first line second third|False|Radio",
                          "http://u/2|Yours||False|Nasa"}));
}

void ChannelCatalogueTest::fileNameSpellingsMeetInOneFile() {
    TempAppEnv env;
    {
        // Missing files are created with the spellings used for creating them.
        SharedState state;
        ChannelCatalogue(state).load();
        QDir dir(env.home());
        // QDir::Name sorts case-sensitively here, which puts the upper-case U before the
        // lower-case c.
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name),
                 (QStringList{"User channels.dat", "channels.dat"}));
        QCOMPARE(QFileInfo(env.path("channels.dat")).size(), 0);
    }
    {
        // A file spelled otherwise is the same file: read, written back, never doubled.
        QVERIFY(QFile::remove(env.path("channels.dat")));
        // The standard file is now spelled in capitals and is still the one that is read.
        QVERIFY(writeAll(env.path("CHANNELS.DAT"), channelFile({"http://a|A|d|True|"})));
        SharedState state;
        ChannelCatalogue catalogue(state);
        catalogue.load();
        QCOMPARE(tableTexts(state.StandardChannels, state.StandardChannelCount),
                 QStringList{"http://a|A|d|True|Sky at Night"});
        QVERIFY(catalogue.save());
        // After save the folder still holds only the capitalised file: no file named channels.dat
        // is added.
        QCOMPARE(QDir(env.home()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"CHANNELS.DAT", "User channels.dat"}));
        QCOMPARE(readAll(env.path("CHANNELS.DAT")),
                 channelFile({"http://a|A|d|True|Sky at Night"}));
    }
}

void ChannelCatalogueTest::unreadableFileIsNotOverwritten() {
    TempAppEnv env;
    const QString file = env.path("Channels.dat");
    const QByteArray content = channelFile({"http://a|A|d|True|Nasa"});
    QVERIFY(writeAll(file, content));
    // The file is left writable but unreadable. Where the current user can open it anyway, the
    // test is skipped, because the case cannot be produced.
    QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    if (QFile f(file); f.open(QIODevice::ReadOnly))
        QSKIP("this user reads files without read permission");

    SharedState state;
    ChannelCatalogue catalogue(state);
    catalogue.load();
    QCOMPARE(state.StandardChannelCount, 0);
    QVERIFY(!catalogue.save()); // an empty table is not written over a file never read
    // Read permission is restored so that readAll can confirm the content was kept.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readAll(file), content);
}

// QTEST_GUILESS_MAIN runs these tests without a GUI application, since they touch no widgets.
QTEST_GUILESS_MAIN(ChannelCatalogueTest)
#include "test_channels_catalogue.moc"
