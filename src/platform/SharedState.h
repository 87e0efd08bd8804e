#pragma once

#include <QString>
#include <QVector>
#include <Qt>

// State shared across the program's parts for the whole run. Owned by the main window
// and handed by reference to the tabs and features; read and written on the GUI
// thread only. Tables are addressed by position from 1; position 0 stays empty.

struct ChannelRecord {
    QString Link;
    QString Name;
    QString Description;
    QString Locked;
    QString Category;

    bool operator==(const ChannelRecord&) const = default;
};

enum class WindowStateKind { Normal, Minimized, Maximized };

inline WindowStateKind windowStateKind(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized)
        return WindowStateKind::Minimized;
    if (s & Qt::WindowMaximized)
        return WindowStateKind::Maximized;
    return WindowStateKind::Normal;
}

struct Preferences {
    bool AutoTV = false;
    bool AutoUpdate = false;
    bool AutoDownloadChannels = false;
    bool Aspect = false;
    bool ConvertToJPG = false;
    bool MinToTray = false;
    bool ShowStarField = false;
    bool ShowToolTips = false;
    bool KeepOnTop = false;
    bool AutoStartWithWindows = false;
    bool PauseTV = false;
    bool StopTV = false;
    bool ContTV = false;
};

struct SharedState {
    static constexpr int MaxChannels = 100;
    static constexpr int MaxImageLinks = 1000;
    static constexpr int MaxSites = 100;

    Preferences prefs;
    QString SohoSavePath;
    qint16 CurrentVolume = 0;

    bool UserCancel = false;
    bool ScopeOff = false;
    bool ScopeCapture = false;
    WindowStateKind LastWindowState = WindowStateKind::Normal;
    bool Folding = false;
    bool UpdateFetchOk = false;
    bool ChannelUpdateOk = false;
    bool StatusPanelBusy = false;
    bool StarfieldRunning = false;
    bool StreamBuffered = false;
    bool PreviewShown = false;
    bool UpdateAvailable = false;

    // Channel catalogue.
    QVector<ChannelRecord> StandardChannels = QVector<ChannelRecord>(MaxChannels + 1);
    QVector<ChannelRecord> UserChannels = QVector<ChannelRecord>(MaxChannels + 1);
    int StandardChannelCount = 0;
    int UserChannelCount = 0;

    // Image links of the selected solar collection.
    QVector<QString> imageLinks = QVector<QString>(MaxImageLinks + 1);
    QVector<QString> imageFilePaths = QVector<QString>(MaxImageLinks + 1);
    int imageLinkCount = 0;
    int collectionFileCount = 0;
    int newImageCount = 0;

    // Site list of the latest-image viewer.
    QVector<QString> siteUrls = QVector<QString>(MaxSites + 1);
    QVector<QString> siteSuffixes = QVector<QString>(MaxSites + 1);
    QVector<QString> siteNames = QVector<QString>(MaxSites + 1);
    QVector<QString> siteNotes = QVector<QString>(MaxSites + 1);
    int siteCount = 0;

    // Web tabs that have loaded their first page, by tab index.
    bool shownBefore[10] = {};
};
