/*
 * Builds the Prefs tab: a fixed-size frame of check boxes, option buttons, a combo box and a path
 * box, each placed at twip positions. Each control is then wired to the run-time flags in
 * SharedState. LoadConfig moves settings into the flags and the controls, and SaveConfig writes
 * them back. The order matters: buildFrame sets the design states before connectRules connects
 * anything, so those states run no rules, while LoadConfig's later setChecked calls do run them.
 * An event filter opens the channel editor on F12 and applies the save-path rule when the path box
 * loses focus.
 */
#include "app/PrefsTab.h"

#include "app/PrefsRules.h"
#include "app/StartupRules.h"
#include "platform/AutoStart.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <utility>

using platform::twips::toPixels;

// A null window is ignored. The flag is set on the top-level window, and a window that already has
// it is left alone, so its native window is not re-created.
void MakeTopmost(QWidget* window) {
    if (!window)
        return;
    QWidget* top = window->window();
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    const bool wasVisible = top->isVisible();
    const QRect geometry = top->geometry();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Changing the flags re-creates the native window hidden; keep its place and size.
    top->setGeometry(geometry);
    // Only a window that was visible before is shown again; a hidden one stays hidden.
    if (wasVisible)
        top->show();
}

namespace {

// Places a control at its position in twips inside the frame.
template <typename W> W* place(W* w, const char* name, int leftTw, int topTw) {
    // Only the position is set here; each caller sizes the control afterwards.
    w->setObjectName(QString::fromLatin1(name));
    w->move(toPixels(leftTw), toPixels(topTw));
    return w;
}

// The rule is 1 px high and drawn by filling its background with blue; it starts 120 twips in from
// the frame's left edge.
QFrame* blueRule(QWidget* parent, const char* name, int yTw, int widthPx) {
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 255));
    line->setPalette(p);
    line->setGeometry(toPixels(120), toPixels(yTw), widthPx, 1);
    return line;
}

} // namespace

PrefsTab::PrefsTab(SharedState& state, platform::SettingsStore& settings,
                   platform::AutoStart& autoStart, QWidget* parent)
    : QWidget(parent), m_state(state), m_settings(settings), m_autoStart(autoStart) {
    setObjectName(QStringLiteral("PrefsTab"));
    buildFrame();
    // The main window's layout centres the frame on the tab; until then, its design place.
    PrefsFrame->move(toPixels(1588, platform::twips::perPixel(this)), 0);
    // The rules are connected only after buildFrame, so the design setChecked calls in it write no
    // flags.
    connectRules();
}

PrefsTab::~PrefsTab() = default;

void PrefsTab::buildFrame() {
    PrefsFrame = new QGroupBox(tr("Preferences"), this);
    PrefsFrame->setObjectName(QStringLiteral("PrefsFrame"));
    // The style sheet selects by objectName, so only this group box gets the blue border.
    PrefsFrame->setFixedSize(toPixels(6612), toPixels(5412));
    PrefsFrame->setFont(QFont(QStringLiteral("Arial"), 9));
    PrefsFrame->setStyleSheet(QStringLiteral(
        "QGroupBox#PrefsFrame { border: 1px solid rgb(0, 0, 255); border-radius: 4px;"
        " margin-top: 8px; }"
        "QGroupBox#PrefsFrame::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));
    QWidget* f = PrefsFrame;

    // place() sets no size, so adjustSize() fits each box to its caption.
    auto check = [f](const QString& caption, const char* name, int left, int top, bool design) {
        auto* box = place(new QCheckBox(caption, f), name, left, top);
        box->setChecked(design);
        box->adjustSize();
        return box;
    };
    auto option = [f](const QString& caption, const char* name, int left, int top, bool design) {
        auto* opt = place(new QRadioButton(caption, f), name, left, top);
        opt->setChecked(design);
        opt->adjustSize();
        return opt;
    };

    // Design states; the rules are connected afterwards, so these run none.
    AutoTVCheck = check(tr("Auto Play TV on loading"), "AutoTVCheck", 360, 360, true);
    StartChannelCombo = place(new QComboBox(f), "StartChannelCombo", 3480, 360);
    StartChannelCombo->setEditable(true);
    StartChannelCombo->setEditText(QStringLiteral("Select Channel"));
    StartChannelCombo->setAccessibleName(tr("Start Channel"));
    StartChannelCombo->resize(toPixels(3012), StartChannelCombo->sizeHint().height());
    AutoDownloadChannelsCheck =
        check(tr("Auto Download TV Channel Updates"), "AutoDownloadChannelsCheck", 360, 720, true);
    ConvertToJPGCheck =
        check(tr("Convert Images to JPG to save disk space"), "ConvertToJPGCheck", 4440, 720, true);
    // The hidden boxes are still loaded, saved and wired through flagKeys like the visible ones.
    ConvertToJPGCheck->hide();
    AutoUpdateCheck =
        check(tr("Auto Check for Software Updates"), "AutoUpdateCheck", 360, 1080, true);
    ShowToolTipsCheck = check(tr("Show ToolTips"), "ShowToolTipsCheck", 4440, 1080, true);
    ShowToolTipsCheck->hide();
    AspectCheck = check(tr("Maintain Aspect Ratio"), "AspectCheck", 360, 1440, false);
    XPButton2017 = place(new QPushButton(tr("Edit Channel List"), f), "XPButton2017", 4800, 1440);
    XPButton2017->setAccessibleName(XPButton2017->text());
    XPButton2017->resize(toPixels(1692), toPixels(372));

    // The rules run 120 twips in from each side, so their width is the frame's 6612 twips less
    // 240.
    const int ruleWidth = toPixels(6612 - 240);
    blueRule(f, "PrefsRule1", 1800, ruleWidth);
    PauseTVOpt = option(tr("Pause TV when changing Tabs"), "PauseTVOpt", 360, 1920, false);
    StopTVOpt = option(tr("Stop TV When changing Tabs"), "StopTVOpt", 360, 2280, false);
    // The three option buttons share the parent f, so as Qt radio buttons they are mutually
    // exclusive; ContTV is the design choice.
    ContTVOpt = option(tr("Continue playing TV when changing Tabs"), "ContTVOpt", 360, 2640, true);
    blueRule(f, "PrefsRule2", 3000, ruleWidth);

    MinToTrayCheck = check(tr("Minimize To System Tray"), "MinToTrayCheck", 360, 3240, true);
    ShowStarfieldCheck =
        check(tr("Show Starfield When No Video"), "ShowStarfieldCheck", 360, 3600, true);
    KeepOnTopCheck = check(tr("Keep Window On Top"), "KeepOnTopCheck", 360, 3960, true);
    AutoStartWithWindowsCheck =
        check(tr("Auto Start When Windows Starts"), "AutoStartWithWindowsCheck", 360, 4320, false);
    blueRule(f, "PrefsRule3", 4680, ruleWidth);

    Label8 = place(new QLabel(tr("Soho Images Save Path"), f), "Label8", 240, 4920);
    Label8->adjustSize();
    SohoPathText = place(new QLineEdit(f), "SohoPathText", 2280, 4920);
    // A caption wider than its design room (other fonts than Arial) pushes the box
    // right; the box keeps its right edge.
    const int boxRight = toPixels(6612 - 240);
    // The box starts 6 px after the label when the label ends past the box's design left edge; its
    // width shrinks by the same amount so its right edge stays at boxRight.
    const int boxLeft = qMax(SohoPathText->x(), Label8->geometry().right() + 6);
    SohoPathText->setGeometry(boxLeft, SohoPathText->y(), boxRight - boxLeft,
                              SohoPathText->sizeHint().height());
    Label8->setBuddy(SohoPathText);
}

// Only the frame is handed to the main window's layout; the controls move with it.
QList<QWidget*> PrefsTab::placedControls() const {
    return {PrefsFrame};
}

// A linear search over the ten "1"/"0" flags; any other member pointer, such as PauseTV, gives
// nullptr.
QCheckBox* PrefsTab::checkBoxFor(bool Preferences::*flag) const {
    const std::pair<bool Preferences::*, QCheckBox*> boxes[] = {
        {&Preferences::AutoTV, AutoTVCheck},
        {&Preferences::AutoUpdate, AutoUpdateCheck},
        {&Preferences::Aspect, AspectCheck},
        {&Preferences::AutoDownloadChannels, AutoDownloadChannelsCheck},
        {&Preferences::ConvertToJPG, ConvertToJPGCheck},
        {&Preferences::MinToTray, MinToTrayCheck},
        {&Preferences::ShowStarField, ShowStarfieldCheck},
        {&Preferences::ShowToolTips, ShowToolTipsCheck},
        {&Preferences::KeepOnTop, KeepOnTopCheck},
        {&Preferences::AutoStartWithWindows, AutoStartWithWindowsCheck},
    };
    for (const auto& [f, box] : boxes) {
        if (f == flag)
            return box;
    }
    return nullptr;
}

void PrefsTab::connectRules() {
    for (const app::FlagKey& k : app::flagKeys()) {
        QCheckBox* box = checkBoxFor(k.flag);
        // AutoStartWithWindows is skipped here because its box goes through autoStartClicked,
        // which also changes the system's start-up entry.
        if (!box || box == AutoStartWithWindowsCheck)
            continue;
        bool Preferences::*flag = k.flag;
        connect(box, &QCheckBox::toggled, this,
                [this, flag](bool on) { m_state.prefs.*flag = on; });
    }
    connect(AutoStartWithWindowsCheck, &QCheckBox::toggled, this, &PrefsTab::autoStartClicked);

    // An option button's rule runs when it is turned on; the other two flags are
    // brought in line by the next LoadConfig.
    connect(PauseTVOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state.prefs.PauseTV = true;
    });
    connect(StopTVOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state.prefs.StopTV = true;
    });
    connect(ContTVOpt, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state.prefs.ContTV = true;
    });

    // With no action set, clicking the button does nothing.
    connect(XPButton2017, &QPushButton::clicked, this, [this] {
        if (m_editChannelList)
            m_editChannelList();
    });
    KeepOnTopCheck->installEventFilter(this);
    SohoPathText->installEventFilter(this);
}

void PrefsTab::autoStartClicked(bool checked) {
    // Turning auto start on also checks AutoTV; turning it off leaves AutoTV as it is.
    if (checked) {
        m_autoStart.EnableAutoStart();
        m_state.prefs.AutoStartWithWindows = true;
        AutoTVCheck->setChecked(true);
        m_state.prefs.AutoTV = true;
    } else {
        m_autoStart.DisableAutoStart();
        m_state.prefs.AutoStartWithWindows = false;
    }
}

bool PrefsTab::eventFilter(QObject* watched, QEvent* event) {
    // The box gets key events only while it has focus, and the editor opens on the release of F12,
    // not on the press.
    if (watched == KeepOnTopCheck && event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12 && m_channelEditor)
            m_channelEditor();
    } else if (watched == SohoPathText && event->type() == QEvent::FocusOut) {
        applySavePathRule();
    }
    // The base result is returned, so every filtered event still reaches its control.
    return QWidget::eventFilter(watched, event);
}

void PrefsTab::applySavePathRule() {
    const QString text = app::savePathAfterEdit(SohoPathText->text());
    // The text is replaced only when the rule changed it; SohoSavePath is copied from the box in
    // either case.
    if (text != SohoPathText->text())
        SohoPathText->setText(text);
    m_state.SohoSavePath = SohoPathText->text();
}

void PrefsTab::setVolumeSource(std::function<int()> source) {
    m_volumeSource = std::move(source);
}

void PrefsTab::setEditChannelList(std::function<void()> action) {
    m_editChannelList = std::move(action);
}

void PrefsTab::setChannelEditor(std::function<void()> action) {
    m_channelEditor = std::move(action);
}

void PrefsTab::LoadConfig() {
    // Each step stands alone: a value that cannot be read leaves its flag and control.
    const struct {
        const char* key;
        const char* defaultWord;
        bool Preferences::*flag;
        QRadioButton* option;
    } options[] = {
        {"PauseTV", "False", &Preferences::PauseTV, PauseTVOpt},
        {"StopTV", "False", &Preferences::StopTV, StopTVOpt},
        {"ContTV", "True", &Preferences::ContTV, ContTVOpt},
    };
    for (const auto& o : options) {
        const QString key = QString::fromLatin1(o.key);
        // A missing key is first written back to the store with its default word, then read like
        // any other value.
        if (m_settings.get(key).isEmpty())
            m_settings.set(key, QString::fromLatin1(o.defaultWord));
        // A word that cannot be read, such as "maybe", leaves both the flag and the option button
        // as they were.
        if (const std::optional<bool> on = app::readBooleanWord(m_settings.get(key))) {
            m_state.prefs.*(o.flag) = *on;
            // Checking an option fires its toggled rule and unchecks its siblings in the same
            // frame.
            o.option->setChecked(*on);
        }
    }

    m_state.SohoSavePath = app::savePathFromSetting(m_settings.get(QStringLiteral("SohoSavePath")));
    SohoPathText->setText(m_state.SohoSavePath);

    for (const app::FlagKey& k : app::flagKeys()) {
        // When the box's state changes, setChecked also fires its rule. AutoStartWithWindows comes
        // last in flagKeys, so a stored "1" for it calls EnableAutoStart and turns AutoTV on even
        // when AutoTV was stored as "0".
        const app::NumericFlag reading = app::readNumericFlag(m_settings.get(k.key), k.defaultOn);
        m_state.prefs.*(k.flag) = reading.flag;
        if (reading.checked) {
            if (QCheckBox* box = checkBoxFor(k.flag))
                box->setChecked(*reading.checked);
        }
    }

    StartChannelCombo->setEditText(m_settings.get(QStringLiteral("StartChannel")));
    // A blank StartChannel value shows the "Select Channel..." placeholder instead.
    if (StartChannelCombo->currentText().isEmpty())
        StartChannelCombo->setEditText(app::startChannelFromSetting({}));
}

void PrefsTab::SaveConfig() {
    // The path is saved from the box's text, not from SohoSavePath.
    m_settings.set(QStringLiteral("SohoSavePath"), SohoPathText->text());
    for (const app::FlagKey& k : app::flagKeys())
        m_settings.set(k.key, app::flagText(m_state.prefs.*(k.flag)));
    m_settings.set(QStringLiteral("StartChannel"), StartChannelCombo->currentText());
    if (m_volumeSource)
        m_state.CurrentVolume = static_cast<qint16>(std::clamp(m_volumeSource(), 0, 100));
    m_settings.set(QStringLiteral("Volume"), QString::number(m_state.CurrentVolume));
    // The three options are saved from the buttons' checked states, not from the flags, so the
    // next LoadConfig makes the flags match the buttons.
    m_settings.set(QStringLiteral("PauseTV"), app::booleanWord(PauseTVOpt->isChecked()));
    m_settings.set(QStringLiteral("StopTV"), app::booleanWord(StopTVOpt->isChecked()));
    m_settings.set(QStringLiteral("ContTV"), app::booleanWord(ContTVOpt->isChecked()));
}
