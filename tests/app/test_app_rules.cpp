/*
 * Data-driven tests that pin the pure rules behind settings and start-up: how stored texts become
 * flags, volumes, paths and dates, when the delayed start-up checks are due, how the fold steps a
 * window's rectangle, and how the vendor address is shown. Each pair of slots follows the QTest
 * pattern: the _data method adds columns and named rows, and the test method runs once per row,
 * fetching its values and comparing the rule's result. The suite runs under QTEST_GUILESS_MAIN, so
 * the rules it calls must work without widgets.
 */
#include "app/NoticeWindows.h"
#include "app/PrefsRules.h"
#include "app/StartupRules.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"

#include <QTest>

#include <optional>

using app::NumericFlag;
// Needed so addColumn and QFETCH can hold std::optional<bool>; an empty optional is a distinct
// value in these rows, so the column cannot be a plain bool.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestAppRules : public QObject {
    Q_OBJECT
private slots:
    void numericFlag_data();
    void numericFlag();
    void booleanWord_data();
    void booleanWord();
    void volume_data();
    void volume();
    void savePathAfterEdit_data();
    void savePathAfterEdit();
    void loadedTexts();
    void flagKeyOrder();
    void quietCommandLine_data();
    void quietCommandLine();
    void checksDue_data();
    void checksDue();
    void lastUpdateRoundTrip_data();
    void lastUpdateRoundTrip();
    void foldSteps_data();
    void foldSteps();
    void vendorAddress_data();
    void vendorAddress();
};

// `flag` is the value read; `checked` is what the tick box is set to, and an empty optional means
// the box is left as it is. Empty text takes the default, numeric text is trimmed and compared
// with one (1.0 counts, 2 and -1 read off), and any other text reads on without touching the box.
void TestAppRules::numericFlag_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("defaultOn");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<std::optional<bool>>("checked");
    QTest::newRow("empty, default on") << "" << true << true << std::optional<bool>(true);
    QTest::newRow("empty, default off") << "" << false << false << std::optional<bool>(false);
    QTest::newRow("1") << "1" << false << true << std::optional<bool>(true);
    QTest::newRow("0") << "0" << true << false << std::optional<bool>(false);
    QTest::newRow("1 with spaces") << " 1 " << false << true << std::optional<bool>(true);
    QTest::newRow("1.0 is one") << "1.0" << false << true << std::optional<bool>(true);
    QTest::newRow("2 reads off") << "2" << true << false << std::optional<bool>(false);
    QTest::newRow("-1 reads off") << "-1" << true << false << std::optional<bool>(false);
    // Non-numeric text reads as on, yet gives the box no value, unlike the numeric rows above.
    QTest::newRow("word reads on, box kept") << "yes" << false << true << std::optional<bool>();
    QTest::newRow("True word reads on, box kept")
        << "True" << false << true << std::optional<bool>();
    // Two spaces do not count as empty: they skip the default and read like a word, so with
    // defaultOn false the flag is still true.
    QTest::newRow("only spaces is not a number") << "  " << false << true << std::optional<bool>();
}

void TestAppRules::numericFlag() {
    QFETCH(QString, stored);
    QFETCH(bool, defaultOn);
    QFETCH(bool, flag);
    QFETCH(std::optional<bool>, checked);
    const NumericFlag r = app::readNumericFlag(stored, defaultOn);
    QCOMPARE(r.flag, flag);
    QCOMPARE(r.checked, checked);
}

// Words are matched without regard to case; numbers read false only for zero, so -1 and 2 are both
// true; other text and empty text give no value.
void TestAppRules::booleanWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("True") << "True" << std::optional<bool>(true);
    QTest::newRow("False") << "False" << std::optional<bool>(false);
    QTest::newRow("lower case") << "true" << std::optional<bool>(true);
    QTest::newRow("upper case") << "FALSE" << std::optional<bool>(false);
    QTest::newRow("zero") << "0" << std::optional<bool>(false);
    QTest::newRow("other number") << "-1" << std::optional<bool>(true);
    QTest::newRow("two") << "2" << std::optional<bool>(true);
    QTest::newRow("word") << "maybe" << std::optional<bool>();
    QTest::newRow("empty") << "" << std::optional<bool>();
}

void TestAppRules::booleanWord() {
    QFETCH(QString, text);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(app::readBooleanWord(text), expected);
    // Round trip: the word booleanWord writes for a value must read back as that value, checked
    // only for rows that have one.
    if (expected)
        QCOMPARE(app::readBooleanWord(app::booleanWord(*expected)), expected);
}

void TestAppRules::volume_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("volume");
    QTest::newRow("missing") << "" << 50;
    QTest::newRow("whole number") << "73" << 73;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("not a number") << "loud" << 0;
    QTest::newRow("number then text") << "12abc" << 0;
    QTest::newRow("fraction rounds") << "20.6" << 21;
    QTest::newRow("above the slider") << "250" << 100;
    QTest::newRow("beyond 16 bits") << "99999999" << 100;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("spaces around") << " 40 " << 40;
}

void TestAppRules::volume() {
    QFETCH(QString, stored);
    QFETCH(int, volume);
    // The cast puts both sides of QCOMPARE in int, as QCOMPARE needs matching types.
    QCOMPARE(int(app::volumeFromSetting(stored)), volume);
}

// If the text, with spaces trimmed, ends in a backslash or a slash, it comes back exactly as
// typed, spaces included; otherwise the trimmed text gets a backslash added. Only spaces are
// trimmed: the tab row keeps its tab, and blank text becomes a lone backslash.
void TestAppRules::savePathAfterEdit_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("no separator") << "D:\\Pictures\\Sun"
                                  << "D:\\Pictures\\Sun\\";
    QTest::newRow("spaces trimmed") << "  D:\\Sun  "
                                    << "D:\\Sun\\";
    QTest::newRow("backslash kept as typed") << "  C:\\Soho\\  "
                                             << "  C:\\Soho\\  ";
    QTest::newRow("slash counts as separator") << "/data/soho/"
                                               << "/data/soho/";
    QTest::newRow("native path without slash") << "/data/soho"
                                               << "/data/soho\\";
    QTest::newRow("empty") << ""
                           << "\\";
    QTest::newRow("only spaces") << "   "
                                 << "\\";
    QTest::newRow("tab is not trimmed") << "\tD:\\Sun"
                                        << "\tD:\\Sun\\";
}

void TestAppRules::savePathAfterEdit() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QCOMPARE(app::savePathAfterEdit(typed), result);
}

void TestAppRules::loadedTexts() {
    // Empty or blank stored paths fall back to the default folder, while a loaded path is not
    // given a separator.
    QCOMPARE(app::savePathFromSetting(QString()), QStringLiteral("C:\\Soho\\"));
    QCOMPARE(app::savePathFromSetting(QStringLiteral("   ")), QStringLiteral("C:\\Soho\\"));
    // No separator rule when loading.
    QCOMPARE(app::savePathFromSetting(QStringLiteral("D:\\Sun")), QStringLiteral("D:\\Sun"));
    // An empty start channel gives the placeholder text the channel list shows before a choice.
    QCOMPARE(app::startChannelFromSetting(QString()), QStringLiteral("Select Channel..."));
    QCOMPARE(app::startChannelFromSetting(QStringLiteral("NASA TV")), QStringLiteral("NASA TV"));
}

// Pins the order of flagKeys and their defaults: ten keys, of which only KeepOnTop and
// AutoStartWithWindows start off.
void TestAppRules::flagKeyOrder() {
    QStringList keys;
    QStringList defaultsOn;
    for (const app::FlagKey& k : app::flagKeys()) {
        keys << k.key;
        if (k.defaultOn)
            defaultsOn << k.key;
    }
    QCOMPARE(keys, QStringList({"AutoTV", "AutoUpdate", "Aspect", "AutoDownloadChannels",
                                "ConvertToJPG", "MinToTray", "ShowStarField", "ShowToolTips",
                                "KeepOnTop", "AutoStartWithWindows"}));
    // Ten keys less the two checked below leaves eight, so every other key defaults on.
    QCOMPARE(defaultsOn.size(), 8);
    QVERIFY(!defaultsOn.contains("KeepOnTop"));
    QVERIFY(!defaultsOn.contains("AutoStartWithWindows"));
}

// Only a list holding exactly the one argument "-quiet" counts; the match is case-sensitive, and
// an extra argument or another prefix makes the start not quiet.
void TestAppRules::quietCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quiet");
    QTest::newRow("-quiet") << QStringList{"-quiet"} << true;
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("capitals") << QStringList{"-Quiet"} << false;
    QTest::newRow("with more") << QStringList{"-quiet", "x"} << false;
    QTest::newRow("other") << QStringList{"/quiet"} << false;
}

void TestAppRules::quietCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, quiet);
    QCOMPARE(app::isQuietCommandLine(arguments), quiet);
}

// Checks are due when the stored text is empty or unreadable, or names a calendar day other than
// now's, later days included. The rule compares days, not a 24-hour span: a minute before midnight
// of the day before is due, thirty seconds after midnight of the same day is not.
void TestAppRules::checksDue_data() {
    QTest::addColumn<QString>("lastUpdate");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("due");
    // The same UK locale writes these texts and, in checksDue, reads them, as the program does
    // with the user's locale.
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0, 0));
    QTest::newRow("empty") << "" << now << true;
    QTest::newRow("not a date") << "last tuesday" << now << true;
    QTest::newRow("earlier today")
        << app::lastUpdateText(now.addSecs(-14 * 3600), uk) << now << false;
    QTest::newRow("one minute before midnight")
        << app::lastUpdateText(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 0)), uk) << now << true;
    QTest::newRow("just after midnight")
        << app::lastUpdateText(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 30)), uk) << now << false;
    QTest::newRow("a year ago") << app::lastUpdateText(now.addYears(-1), uk) << now << true;
    QTest::newRow("tomorrow (clock set back)")
        << app::lastUpdateText(now.addDays(1), uk) << now << true;
    // ISO text is read too, beside the locale's own format.
    QTest::newRow("ISO text of today") << "2026-03-10T08:00:00" << now << false;
    QTest::newRow("ISO text of another day") << "2026-03-01T08:00:00" << now << true;
}

void TestAppRules::checksDue() {
    QFETCH(QString, lastUpdate);
    QFETCH(QDateTime, now);
    QFETCH(bool, due);
    QCOMPARE(
        app::startupChecksDue(lastUpdate, now, QLocale(QLocale::English, QLocale::UnitedKingdom)),
        due);
}

// The C locale row makes sure the round trip holds even without a national format.
void TestAppRules::lastUpdateRoundTrip_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("C") << QLocale::c();
}

void TestAppRules::lastUpdateRoundTrip() {
    QFETCH(QLocale, locale);
    // Day 13 cannot be a month: a reading with day and month swapped would fail.
    const QDateTime when(QDate(2027, 12, 13), QTime(21, 5, 9));
    const QString text = app::lastUpdateText(when, locale);
    const std::optional<QDateTime> back = app::parseLastUpdate(text, locale);
    QVERIFY2(back.has_value(), qPrintable(text));
    QCOMPARE(back->date(), when.date());
    // Only hour and minute are compared, so the round trip need not keep the seconds.
    QCOMPARE(back->time().hour(), 21);
    QCOMPARE(back->time().minute(), 5);
    // The year must be written in full, so a two-digit year would fail here.
    QVERIFY2(text.contains(QLatin1String("2027")), qPrintable(text));
}

// Each step moves one edge 256 and shows the current size, and after each step that size shrinks
// by 512; a phase ends once it is below zero. Width 1100 is shown as 1100, 588 and 76 with x
// rising by 256; then height 600 is shown as 600 and 88 with y rising, width held at its last
// value.
void TestAppRules::foldSteps_data() {
    QTest::addColumn<QRect>("start");
    QTest::addColumn<QList<QRect>>("steps");
    QTest::newRow("small window") << QRect(1000, 2000, 1100, 600)
                                  << QList<QRect>{
                                         QRect(1256, 2000, 1100, 600), QRect(1512, 2000, 588, 600),
                                         QRect(1768, 2000, 76, 600), QRect(1768, 2256, 76, 600),
                                         QRect(1768, 2512, 76, 88)};
    // At 1024 the width reaches exactly 0, and that step is still shown before the height phase
    // begins.
    QTest::newRow("width a multiple of 512 ends at 0")
        << QRect(0, 0, 1024, 100)
        << QList<QRect>{QRect(256, 0, 1024, 100), QRect(512, 0, 512, 100), QRect(768, 0, 0, 100),
                        QRect(768, 256, 0, 100)};
    // An empty window still takes one step in each phase.
    QTest::newRow("empty window") << QRect(10, 20, 0, 0)
                                  << QList<QRect>{QRect(266, 20, 0, 0), QRect(266, 276, 0, 0)};
}

void TestAppRules::foldSteps() {
    QFETCH(QRect, start);
    QFETCH(QList<QRect>, steps);
    QCOMPARE(app::foldSteps(start), steps);
}

// The splash and the about box show the vendor's address; the shipped copy of the site
// has none, and its folder is no text for a person.
void TestAppRules::vendorAddress_data() {
    // Web addresses show only the host, with the scheme and any port dropped; a local file address
    // shows a fixed home-page text instead of its folder.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("text");
    QTest::newRow("web server") << "http://www.skyvane.example"
                                << "www.skyvane.example";
    QTest::newRow("with a port") << "https://skyvane.example:8443"
                                 << "skyvane.example";
    QTest::newRow("shipped copy") << "file:///usr/share/skyvane/site"
                                  << "Skyvane home page";
    // The default endpoint is the shipped copy, so it shows the same fixed text.
    QTest::newRow("default") << platform::defaultEndpoint("vendorServer") << "Skyvane home page";
}

void TestAppRules::vendorAddress() {
    QFETCH(QString, server);
    QFETCH(QString, text);
    QCOMPARE(vendorAddressText(server), text);
}

// A core application is enough, since no row creates a widget.
QTEST_GUILESS_MAIN(TestAppRules)
#include "test_app_rules.moc"
