#pragma once

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "platform/SharedState.h"

// The main window's layout rules. Lengths are twips (1/1440 inch) as the window was
// designed, except status bar panel widths, which are pixels.
namespace layout {

// The rules work from the window's outer size, of which the tab control takes all but
// this much across and this much plus the status bar down.
constexpr double kFrameWidth = 64;
constexpr double kFrameHeight = 425;

constexpr double kDesignWindowWidth = 9852;
constexpr double kDesignWindowHeight = 6552;
constexpr double kDesignStatusBarHeight = 372;
constexpr int kDesignPanelWidths[5] = {141, 125, 100, 66, 369};

// The tab bodies start this far below the tab control's top edge; a tab page's origin
// is (0, kTabHeaderHeight) in the tab control's coordinates.
constexpr double kTabHeaderHeight = 360;

// The outer size the rules take for a tab page of this size (twips): the page is then
// exactly the tab control's body, whatever the real header row and window frame measure.
QSizeF outerSizeForPage(const QSizeF& page, double statusBarHeight);

// The smallest tab page, in pixels, that still holds every tab's controls whole. The
// window's minimum adds its own frame and bars to it.
QSize minimumPageSize(double tpp);

// What a control's coordinates are measured from.
enum class Frame {
    TabControl, // `SSTab1`, header row included (tab bodies start at 360)
    Parent,     // the control's own container (preview wall, starfield, tree panel)
    Window,     // the main window's client area
    StatusBar,  // `StatusBar1`; the small status pictures sit 33 twips below its top
};

Frame frameOf(const QString& control);
// Design place of a control the layout knows, in its frame; empty for an unknown name.
std::optional<QRectF> designPlace(const QString& control);
// Every control the layout may place.
QStringList controlNames();

struct Input {
    QSizeF window{kDesignWindowWidth, kDesignWindowHeight}; // W, H; see outerSizeForPage
    double statusBarHeight = kDesignStatusBarHeight;        // S
    int tab = 0;                                            // the current tab
    double twipsPerPixel = 15;
    int panel4Width = kDesignPanelWidths[3];
    int panel5Width = kDesignPanelWidths[4];
    bool previewWallVisible = false;
    // Present geometry of controls, in their frames; a control missing here is taken at
    // its design place.
    QHash<QString, QRectF> current;
};

// New values for one control; a member left empty keeps what the control has.
struct Placement {
    QString name;
    Frame frame = Frame::TabControl;
    std::optional<double> left, top, width, height;
};

struct Result {
    QVector<Placement> placements; // in the order the controls were first touched
    QStringList skipped;           // "Control.width" for every size refused as negative
    QPoint starfieldCentre;        // in the starfield's own units
    std::optional<int> panel3Width;
    bool playerVisible = false;      // current tab is the TV tab and the wall is open
    bool playerHidden = false;       // any tab but the TV tab
    bool repaintPreviewWall = false; // the preview wall is open on the TV tab

    const Placement* find(const QString& name) const;
    // The control's geometry after the layout: input (or design) with the placement applied.
    QRectF rect(const QString& name) const;

    QHash<QString, QRectF> geometry;
};

// Lays out the current tab. Every assignment stands alone: a negative size is refused,
// recorded in `skipped`, and the rest goes on.
Result resizeControls(const Input& in);

// Where the web progress bar goes on the status bar (its left only).
double webProgressBarLeft(const Input& in, double barWidth);

// What a size change of the main window does.
struct ResizeReaction {
    bool placeStatusPictures = false;
    bool startResize = false;
    bool recordMaximised = false;
    bool hideToTray = false;
};
ResizeReaction onWindowResized(bool folding, WindowStateKind state, bool minToTray);

} // namespace layout
