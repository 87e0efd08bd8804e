/*
 * Qt tests for the Prefs tab, each run on a Fixture whose tab reads and writes a settings file in
 * a temporary environment and records auto-start calls rather than acting on them. Most cases seed
 * keys with settings.set, call LoadConfig to copy them into state.prefs and into the check boxes
 * and option buttons, then change controls or flags and call SaveConfig to see what is written
 * back. Other cases check the frame's layout and captions, the rules that run when a box changes
 * by code or by mouse, the save path taken when focus leaves its box, the editor hooks and
 * MakeTopmost.
 */
#include "app/AppServices.h"
#include "app/AppTestSupport.h"
#include "app/PrefsRules.h"
#include "app/PrefsTab.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "support/TempAppEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// One Prefs tab over a settings file of its own.
struct Fixture {
    // Members are built in declaration order: settings needs env's file, and tab needs state,
    // settings and autoStart, so tab must stay last.
    TempAppEnv env;
    platform::SettingsStore settings{env.settingsFile()};
    SharedState state;
    // Tests read its enabled and disabled counts to see how many times the tab asked for the
    // auto-start entry to be written or removed.
    RecordingAutoStart autoStart;
    PrefsTab tab{state, settings, autoStart};

    // Looks a control up by object name anywhere under the tab. qFatal stops the whole run, so a
    // renamed control fails at once instead of leading to a null dereference later.
    template <typename W> W* find(const char* name) {
        W* w = tab.findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QCheckBox* box(const char* name) { return find<QCheckBox>(name); }
    QRadioButton* option(const char* name) { return find<QRadioButton>(name); }
};

} // namespace

// Each private slot is one test case, and each slot ending in _data supplies the rows for the case
// of the same name.
class TestPrefsTab : public QObject {
    Q_OBJECT
private slots:
    void firstRunDefaults();
    void controlsAtTheirPlaces();
    void flagKeysRoundTrip_data();
    void flagKeysRoundTrip();
    void unreadableFlagText();
    void optionWords_data();
    void optionWords();
    void autoStartStoredTurnsAutoTvOn();
    void codeChangesRunClickRulesOnce();
    void autoStartClickedByUser();
    void savePathOnFocusOut_data();
    void savePathOnFocusOut();
    void saveConfigWritesEveryKey();
    void channelEditorHooks();
    void makeTopmostKeepsPlace();
};

// Runs LoadConfig on an empty settings file, so every value seen afterwards comes from the
// defaults.
void TestPrefsTab::firstRunDefaults() {
    Fixture f;
    f.tab.LoadConfig();
    const Preferences& p = f.state.prefs;
    QVERIFY(p.AutoTV && p.AutoUpdate && p.AutoDownloadChannels && p.Aspect && p.ConvertToJPG &&
            p.MinToTray && p.ShowStarField && p.ShowToolTips);
    QVERIFY(!p.KeepOnTop);
    QVERIFY(!p.AutoStartWithWindows);
    QVERIFY(!p.PauseTV && !p.StopTV && p.ContTV);
    // The three option keys are written as True/False words during the first load, while the flag
    // keys stay absent.
    QCOMPARE(f.settings.get("PauseTV"), QStringLiteral("False"));
    QCOMPARE(f.settings.get("StopTV"), QStringLiteral("False"));
    QCOMPARE(f.settings.get("ContTV"), QStringLiteral("True"));
    // The "1"/"0" defaults are not written.
    QCOMPARE(f.settings.get("AutoTV"), QString());
    QCOMPARE(f.settings.get("KeepOnTop"), QString());
    QCOMPARE(f.state.SohoSavePath, QStringLiteral("C:\\Soho\\"));
    QCOMPARE(f.find<QLineEdit>("SohoPathText")->text(), QStringLiteral("C:\\Soho\\"));
    QCOMPARE(f.tab.startChannelCombo()->currentText(), QStringLiteral("Select Channel..."));
    QVERIFY(f.box("AspectCheck")->isChecked());
    QVERIFY(!f.box("KeepOnTopCheck")->isChecked());
    QVERIFY(f.option("ContTVOpt")->isChecked());
    // Neither count moves, because auto-start is off by default and its rule does not run on load.
    QCOMPARE(f.autoStart.enabled + f.autoStart.disabled, 0);
}

// Checks the design layout without LoadConfig; positions are relative to the frame.
void TestPrefsTab::controlsAtTheirPlaces() {
    Fixture f;
    QGroupBox* frame = f.tab.prefsFrame();
    QCOMPARE(frame->objectName(), QStringLiteral("PrefsFrame"));
    QCOMPARE(frame->title(), QStringLiteral("Preferences"));
    QCOMPARE(frame->size(), QSize(441, 361));
    const struct {
        const char* name;
        QPoint pos;
        const char* caption;
    } controls[] = {
        {"AutoTVCheck", {24, 24}, "Auto Play TV on loading"},
        {"AutoDownloadChannelsCheck", {24, 48}, "Auto Download TV Channel Updates"},
        {"AutoUpdateCheck", {24, 72}, "Auto Check for Software Updates"},
        {"AspectCheck", {24, 96}, "Maintain Aspect Ratio"},
        {"PauseTVOpt", {24, 128}, "Pause TV when changing Tabs"},
        {"StopTVOpt", {24, 152}, "Stop TV When changing Tabs"},
        {"ContTVOpt", {24, 176}, "Continue playing TV when changing Tabs"},
        {"MinToTrayCheck", {24, 216}, "Minimize To System Tray"},
        {"ShowStarfieldCheck", {24, 240}, "Show Starfield When No Video"},
        {"KeepOnTopCheck", {24, 264}, "Keep Window On Top"},
        {"AutoStartWithWindowsCheck", {24, 288}, "Auto Start When Windows Starts"},
        {"XPButton2017", {320, 96}, "Edit Channel List"},
        {"Label8", {16, 328}, "Soho Images Save Path"},
    };
    for (const auto& c : controls) {
        auto* w = frame->findChild<QWidget*>(QString::fromLatin1(c.name));
        QVERIFY2(w, c.name);
        QCOMPARE(w->pos(), c.pos);
        // Check boxes, option buttons, push buttons and labels all have a "text" property, so one
        // read works for every row.
        QCOMPARE(w->property("text").toString(), QString::fromLatin1(c.caption));
    }
    QCOMPARE(f.tab.startChannelCombo()->pos(), QPoint(232, 24));
    // The box starts at its place, or just right of a caption wider than Arial's.
    const QRect box = f.find<QLineEdit>("SohoPathText")->geometry();
    QCOMPARE(box.top(), 328);
    // With the left edge at 152 and the right edge at 425, the box is 273 wide; a wider caption
    // pushes the left edge right and narrows the box.
    QVERIFY(box.left() >= 152);
    QVERIFY(box.left() > f.find<QLabel>("Label8")->geometry().right());
    QCOMPARE(box.left() + box.width(), 425); // its design right edge
    QCOMPARE(f.find<QPushButton>("XPButton2017")->accessibleName(),
             QStringLiteral("Edit Channel List"));
    // isVisible is false for any child of an unshown window, so the tab is shown first.
    // AutoTVCheck being visible proves that the two hidden boxes are hidden on purpose.
    f.tab.show();
    QVERIFY(!f.box("ConvertToJPGCheck")->isVisible());
    QVERIFY(!f.box("ShowToolTipsCheck")->isVisible());
    QVERIFY(f.box("AutoTVCheck")->isVisible());
}

// One row per entry of app::flagKeys, named after its key.
void TestPrefsTab::flagKeysRoundTrip_data() {
    QTest::addColumn<QString>("key");
    for (const app::FlagKey& k : app::flagKeys())
        QTest::newRow(qPrintable(k.key)) << k.key;
}

void TestPrefsTab::flagKeysRoundTrip() {
    QFETCH(QString, key);
    const app::FlagKey* spec = nullptr;
    for (const app::FlagKey& k : app::flagKeys()) {
        if (k.key == key)
            spec = &k;
    }
    QVERIFY(spec);
    Fixture f;
    // checkBoxFor maps the Preferences member pointer to the box named in the spec.
    QCOMPARE(f.tab.checkBoxFor(spec->flag), f.box(qPrintable(spec->checkBox)));
    if (key != QLatin1String("AutoTV")) // keeps the auto-start rule out of the way
        f.settings.set("AutoTV", "0");
    // The value that differs from the default, then the default again.
    for (const bool on : {!spec->defaultOn, spec->defaultOn}) {
        f.settings.set(key, app::flagText(on));
        f.tab.LoadConfig();
        // spec->flag is a pointer to a bool member of Preferences, read here through .*.
        QCOMPARE(f.state.prefs.*(spec->flag), on);
        QCOMPARE(f.box(qPrintable(spec->checkBox))->isChecked(), on);
    }
    // The stored text is loaded, then spoiled; SaveConfig must write the flag's value, not copy
    // what the file holds.
    f.settings.set(key, app::flagText(!spec->defaultOn));
    f.tab.LoadConfig();
    f.settings.set(key, "garbage");
    f.tab.SaveConfig(); // written from the flag
    QCOMPARE(f.settings.get(key), app::flagText(!spec->defaultOn));
}

// Text that is not a number reads as on but leaves the box in its design state; a number other
// than the "on" one, such as 2, reads as off.
void TestPrefsTab::unreadableFlagText() {
    Fixture f;
    f.settings.set("KeepOnTop", "yes please"); // not a number: on, box left as designed
    f.settings.set("MinToTray", "2");          // another number: off
    f.tab.LoadConfig();
    QVERIFY(f.state.prefs.KeepOnTop);
    QVERIFY(f.box("KeepOnTopCheck")->isChecked()); // design state
    QVERIFY(!f.state.prefs.MinToTray);
    QVERIFY(!f.box("MinToTrayCheck")->isChecked());
    f.tab.SaveConfig();
    // SaveConfig writes both flags back as plain "1"/"0", replacing the unreadable texts.
    QCOMPARE(f.settings.get("KeepOnTop"), QStringLiteral("1"));
    QCOMPARE(f.settings.get("MinToTray"), QStringLiteral("0"));
}

// Each row gives the three stored texts, the option button expected to be checked, and the three
// expected flags.
void TestPrefsTab::optionWords_data() {
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("cont");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("pauseFlag");
    QTest::addColumn<bool>("stopFlag");
    QTest::addColumn<bool>("contFlag");
    QTest::newRow("pause") << "True"
                           << "False"
                           << "False"
                           << "PauseTVOpt" << true << false << false;
    QTest::newRow("stop") << "False"
                          << "True"
                          << "False"
                          << "StopTVOpt" << false << true << false;
    QTest::newRow("continue") << "False"
                              << "False"
                              << "True"
                              << "ContTVOpt" << false << false << true;
    // "-1" reads as on for StopTV, and "0" reads as off.
    QTest::newRow("numbers") << "0"
                             << "-1"
                             << "0"
                             << "StopTVOpt" << false << true << false;
    QTest::newRow("lower case words") << "true"
                                      << "false"
                                      << "false"
                                      << "PauseTVOpt" << true << false << false;
    // "perhaps" leaves PauseTV at its default off, so ContTV's "True" decides the checked button.
    QTest::newRow("unreadable pause is left alone") << "perhaps"
                                                    << "False"
                                                    << "True"
                                                    << "ContTVOpt" << false << false << true;
}

void TestPrefsTab::optionWords() {
    QFETCH(QString, pause);
    QFETCH(QString, stop);
    QFETCH(QString, cont);
    QFETCH(QString, checked);
    QFETCH(bool, pauseFlag);
    QFETCH(bool, stopFlag);
    QFETCH(bool, contFlag);
    Fixture f;
    f.settings.set("PauseTV", pause);
    f.settings.set("StopTV", stop);
    f.settings.set("ContTV", cont);
    f.tab.LoadConfig();
    QCOMPARE(f.state.prefs.PauseTV, pauseFlag);
    QCOMPARE(f.state.prefs.StopTV, stopFlag);
    QCOMPARE(f.state.prefs.ContTV, contFlag);
    QVERIFY(f.option(qPrintable(checked))->isChecked());
    QCOMPARE(f.settings.get("PauseTV"), pause); // a stored text is never rewritten on load
    f.tab.SaveConfig();
    for (const char* name : {"PauseTVOpt", "StopTVOpt", "ContTVOpt"}) {
        // chopped(3) drops "Opt", so "PauseTVOpt" gives the key "PauseTV".
        const QString key = QString::fromLatin1(name).chopped(3);
        // After saving, only the checked button's key holds "True"; the other two hold "False".
        QCOMPARE(f.settings.get(key), app::booleanWord(checked == QLatin1String(name)));
    }
}

// A stored auto-start forces AutoTV on despite its stored "0", and the auto-start entry is
// requested once during the load.
void TestPrefsTab::autoStartStoredTurnsAutoTvOn() {
    Fixture f;
    f.settings.set("AutoStartWithWindows", "1");
    f.settings.set("AutoTV", "0");
    f.tab.LoadConfig();
    QVERIFY(f.state.prefs.AutoStartWithWindows);
    QVERIFY(f.state.prefs.AutoTV);
    QVERIFY(f.box("AutoTVCheck")->isChecked());
    QCOMPARE(f.autoStart.enabled, 1); // the entry is written again
    f.tab.SaveConfig();
    QCOMPARE(f.settings.get("AutoTV"), QStringLiteral("1"));
    QCOMPARE(f.settings.get("AutoStartWithWindows"), QStringLiteral("1"));
    // A later load finds the box as it is: its rule does not run again.
    f.tab.LoadConfig();
    QCOMPARE(f.autoStart.enabled, 1);
    QCOMPARE(f.autoStart.disabled, 0);
}

// setChecked with the value a box already has changes nothing, so each rule runs once per real
// change and both counts end at 1.
void TestPrefsTab::codeChangesRunClickRulesOnce() {
    Fixture f;
    f.tab.LoadConfig();
    QCheckBox* autoStart = f.box("AutoStartWithWindowsCheck");
    autoStart->setChecked(true);
    autoStart->setChecked(true);
    QCOMPARE(f.autoStart.enabled, 1);
    QVERIFY(f.state.prefs.AutoStartWithWindows);
    autoStart->setChecked(false);
    autoStart->setChecked(false);
    QCOMPARE(f.autoStart.disabled, 1);
    QVERIFY(!f.state.prefs.AutoStartWithWindows);

    // A plain box: its flag follows, once per real change.
    QCheckBox* keepOnTop = f.box("KeepOnTopCheck");
    QVERIFY(!keepOnTop->isChecked());
    // The flag is set directly so that an unchanged flag afterwards proves that no rule ran.
    f.state.prefs.KeepOnTop = true;
    keepOnTop->setChecked(false); // already unchecked: no rule runs
    QVERIFY(f.state.prefs.KeepOnTop);
    f.state.prefs.KeepOnTop = false;
    keepOnTop->setChecked(true); // a change: the rule runs
    QVERIFY(f.state.prefs.KeepOnTop);
    f.state.prefs.KeepOnTop = false;
    keepOnTop->setChecked(true); // already checked
    QVERIFY(!f.state.prefs.KeepOnTop);

    // An option button sets only its own flag.
    f.option("StopTVOpt")->setChecked(true);
    QVERIFY(f.state.prefs.StopTV);
    QVERIFY(f.state.prefs.ContTV); // brought in line by the next LoadConfig
    // After the save and reload, the stored words leave only StopTV on.
    f.tab.SaveConfig();
    f.tab.LoadConfig();
    QVERIFY(f.state.prefs.StopTV);
    QVERIFY(!f.state.prefs.ContTV);
    QVERIFY(!f.state.prefs.PauseTV);
}

// AutoTV is stored off so the click's effect of turning it on can be seen.
void TestPrefsTab::autoStartClickedByUser() {
    Fixture f;
    f.settings.set("AutoTV", "0");
    f.tab.LoadConfig();
    f.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.tab));
    QCheckBox* autoStart = f.box("AutoStartWithWindowsCheck");
    // Clicks near the box's left edge, halfway down, as a user would.
    QTest::mouseClick(autoStart, Qt::LeftButton, {}, QPoint(6, autoStart->height() / 2));
    QVERIFY(autoStart->isChecked());
    QCOMPARE(f.autoStart.enabled, 1);
    QVERIFY(f.box("AutoTVCheck")->isChecked());
    QVERIFY(f.state.prefs.AutoTV);
    QTest::mouseClick(autoStart, Qt::LeftButton, {}, QPoint(6, autoStart->height() / 2));
    QVERIFY(!autoStart->isChecked());
    QCOMPARE(f.autoStart.disabled, 1);
    QVERIFY(f.state.prefs.AutoTV); // unticking leaves AutoTV on
    QVERIFY(f.box("AutoTVCheck")->isChecked());
}

void TestPrefsTab::savePathOnFocusOut_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("no backslash") << " D:\\Sun "
                                  << "D:\\Sun\\";
    QTest::newRow("ends with backslash") << " C:\\Soho\\ "
                                         << " C:\\Soho\\ ";
    QTest::newRow("native folder") << "/data/soho/"
                                   << "/data/soho/";
    QTest::newRow("empty") << ""
                           << "\\";
}

void TestPrefsTab::savePathOnFocusOut() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Fixture f;
    f.tab.LoadConfig();
    f.tab.show();
    // Focus only moves inside an active window; without this, focus-out would never reach the box.
    QApplication::setActiveWindow(&f.tab);
    QVERIFY(QTest::qWaitForWindowActive(&f.tab));
    auto* edit = f.find<QLineEdit>("SohoPathText");
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(typed);
    QCOMPARE(f.state.SohoSavePath, QStringLiteral("C:\\Soho\\")); // not before the focus leaves
    f.box("AutoTVCheck")->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), result);
    QCOMPARE(f.state.SohoSavePath, result);
    f.tab.SaveConfig();
    QCOMPARE(f.settings.get("SohoSavePath"), result);
}

// The volume source lambda stands in for the slider, so SaveConfig stores 73 both as text and in
// CurrentVolume.
void TestPrefsTab::saveConfigWritesEveryKey() {
    Fixture f;
    int slider = 73;
    f.tab.setVolumeSource([&slider] { return slider; });
    f.tab.LoadConfig();
    // No focus change follows, so the path is saved exactly as typed, without trimming or an added
    // backslash.
    f.find<QLineEdit>("SohoPathText")->setText(QStringLiteral("  E:\\Sol  "));
    f.tab.startChannelCombo()->setEditText(QStringLiteral("NASA TV Media"));
    f.option("PauseTVOpt")->setChecked(true);
    f.tab.SaveConfig();
    QCOMPARE(f.settings.get("SohoSavePath"), QStringLiteral("  E:\\Sol  ")); // unchanged
    QCOMPARE(f.settings.get("StartChannel"), QStringLiteral("NASA TV Media"));
    QCOMPARE(f.settings.get("Volume"), QStringLiteral("73"));
    QCOMPARE(int(f.state.CurrentVolume), 73);
    QCOMPARE(f.settings.get("PauseTV"), QStringLiteral("True"));
    QCOMPARE(f.settings.get("StopTV"), QStringLiteral("False"));
    QCOMPARE(f.settings.get("ContTV"), QStringLiteral("False"));
    // Nothing changed the flags after loading an empty file, so each flag key holds its default
    // text.
    for (const app::FlagKey& k : app::flagKeys())
        QCOMPARE(f.settings.get(k.key), app::flagText(k.defaultOn));

    // What was saved comes back.
    platform::SettingsStore reread(f.env.settingsFile());
    SharedState state;
    RecordingAutoStart autoStart;
    PrefsTab again(state, reread, autoStart);
    again.LoadConfig();
    QVERIFY(state.prefs.PauseTV);
    QCOMPARE(state.SohoSavePath, QStringLiteral("  E:\\Sol  "));
    QCOMPARE(again.startChannelCombo()->currentText(), QStringLiteral("NASA TV Media"));
}

// F12 released on KeepOnTopCheck calls the editor hook; F11 there, and F12 on AspectCheck, do not.
void TestPrefsTab::channelEditorHooks() {
    Fixture f;
    int editor = 0;
    int list = 0;
    f.tab.setChannelEditor([&editor] { ++editor; });
    f.tab.setEditChannelList([&list] { ++list; });
    f.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.tab));
    QCheckBox* keepOnTop = f.box("KeepOnTopCheck");
    QTest::keyRelease(keepOnTop, Qt::Key_F11);
    QCOMPARE(editor, 0);
    QTest::keyRelease(keepOnTop, Qt::Key_F12);
    QCOMPARE(editor, 1);
    QTest::keyRelease(f.box("AspectCheck"), Qt::Key_F12);
    QCOMPARE(editor, 1);
    QTest::mouseClick(f.find<QPushButton>("XPButton2017"), Qt::LeftButton);
    QCOMPARE(list, 1);
}

// In Qt, changing a widget's window flags hides it, so the test checks that a shown window stays
// visible in place and a hidden one is not shown.
void TestPrefsTab::makeTopmostKeepsPlace() {
    QWidget shown;
    shown.setGeometry(120, 140, 300, 200);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const QRect before = shown.geometry();
    MakeTopmost(&shown);
    QVERIFY(shown.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(shown.isVisible());
    QCOMPARE(shown.geometry(), before);

    QWidget hidden;
    hidden.setGeometry(50, 60, 200, 100);
    MakeTopmost(&hidden);
    QVERIFY(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!hidden.isVisible()); // a hidden window is not shown by it
    QCOMPARE(hidden.geometry(), QRect(50, 60, 200, 100));
}

QTEST_MAIN(TestPrefsTab)
#include "test_prefs_tab.moc"
