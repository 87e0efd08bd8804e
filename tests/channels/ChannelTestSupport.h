#pragma once

#include "channels/ChannelCatalogue.h"
#include "channels/TvTab.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedState.h"
#include "platform/StatusPanels.h"
#include "platform/StreamPlayer.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempAppEnv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

// The status bar as the TV tab sees it: five panels of text.
class PanelTexts : public StatusPanels {
public:
    void setPanelText(int panel, const QString& text) override {
        if (panel >= 1 && panel <= 5)
            m_texts[panel] = text;
    }
    QString panelText(int panel) const override {
        return panel >= 1 && panel <= 5 ? m_texts[panel] : QString();
    }

private:
    QString m_texts[6];
};

// The TV tab's message boxes, answered in the test; their texts in order.
struct MessageBoxLog {
    ScriptedMessageBoxes boxes;
    QStringList texts() const {
        QStringList out;
        for (const ScriptedMessageBoxes::Shown& box : boxes.shown)
            out << box.message.text;
        return out;
    }
    void clear() { boxes.shown.clear(); }
};

// A channel record from "link|name|description|locked|category".
inline ChannelRecord record(const QString& fields) {
    const QStringList f = fields.split(u'|');
    ChannelRecord r;
    r.Link = f.value(0);
    r.Name = f.value(1);
    r.Description = f.value(2);
    r.Locked = f.value(3);
    r.Category = f.value(4);
    return r;
}

inline QString recordText(const ChannelRecord& r) {
    return QStringList{r.Link, r.Name, r.Description, r.Locked, r.Category}.join(u'|');
}

inline QStringList tableTexts(const QVector<ChannelRecord>& table, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << recordText(table.at(i));
    return out;
}

// A channel file in the program's own form: five CR LF lines per record.
inline QByteArray channelFile(const QStringList& records) {
    QByteArray out;
    for (const QString& r : records) {
        const QStringList f = r.split(u'|');
        for (int i = 0; i < 5; ++i)
            out += f.value(i).toUtf8() + "\r\n";
    }
    return out;
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readAll(const QString& path) {
    QFile f(platform::resolvePath(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The TV tab on a real player, with its own application folder.
struct TvFixture {
    TempAppEnv env;
    SharedState state;
    platform::SettingsStore settings{env.settingsFile()};
    PanelTexts panels;
    channels::ChannelCatalogue catalogue{state};
    MessageBoxLog boxes;
    StreamPlayer* player = new StreamPlayer; // owned by the tab
    QComboBox start;
    std::unique_ptr<TvTab> tab;

    TvFixture() {
        start.setEditable(true);
        start.setEditText(channels::LastChannelEntry);
        tab = std::make_unique<TvTab>(state, settings, panels, *player, catalogue, boxes.boxes);
        tab->setStartChannelCombo(&start);
    }
    ~TvFixture() { player->stop(); }
    QComboBox* combo() const { return tab->channelCombo(); }
    void writeChannels(const QStringList& standard, const QStringList& user) {
        writeAll(env.path("Channels.dat"), channelFile(standard));
        writeAll(env.path("User Channels.dat"), channelFile(user));
    }
};

// Picks an entry the way a user does: open the list, move to the entry, press Enter.
inline void pick(QComboBox* combo, int index) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}
