/*
 * Computes where the main window's controls go after a resize, working on rectangles rather than
 * widgets. resizeControls sizes the tab control from the window, then lays out only the current
 * tab through one helper per tab kind. Every helper reads sizes through Work::get: an earlier
 * assignment first, else the current geometry, else the design table. It writes through Work's
 * setters, which record each value in the Result's placements and list refused negative sizes in
 * skipped. The same design table also answers the frame, place and name lookups that other code
 * asks for.
 */
#include "app/Layout.h"

#include "platform/TabTable.h"
#include "solar/ViewerLayout.h"

#include <QtMath>

#include <cmath>

namespace layout {

namespace {

// The starfield picture draws in its own units: 0.7115044 twips across, 0.5428572 down.
constexpr double kStarUnitX = 0.7115044;
constexpr double kStarUnitY = 0.5428572;

// The small status pictures' top on the status bar.
constexpr double kStatusPictureTop = 33;

// One control's design place, in twips, measured from the frame it is named with.
struct DesignEntry {
    const char* name;
    Frame frame;
    double left, top, width, height;
};

// The design places. Tabs 1 to 9 are given where the layout puts them in the design
// window; controls the layout never moves keep these places for good.
const DesignEntry kDesign[] = {
    // Window and status bar.
    {"SSTab1", Frame::Window, 0, 0, 9788, 5755},
    {"ScopeMixedSmall", Frame::StatusBar, 0, kStatusPictureTop, 1560, 324},
    {"ScopeVU", Frame::StatusBar, 1540, kStatusPictureTop, 200, 324},
    {"Picture4", Frame::StatusBar, 0, kStatusPictureTop, 1692, 320},
    {"Picture1", Frame::StatusBar, 1756, kStatusPictureTop, 1450, 324},
    {"WebProgressBar", Frame::StatusBar, 1487, 42, 1500, 300},

    // Tab 0, Online TV.
    {"XPFrame201", Frame::TabControl, 120, 360, 9488, 4960},
    {"RealAudio1", Frame::TabControl, 120, 360, 9488, 4960},
    {"Picture3", Frame::TabControl, 120, 360, 9488, 4960},
    {"XPFrame202", Frame::TabControl, 0, 360, 2652, 4960},
    {"TreeView1", Frame::Parent, 0, 0, 2652, 4960},
    {"MessLabel", Frame::Parent, 0, 2480, 9488, 375},
    {"ChannelCombo", Frame::TabControl, 120, 5352, 4572, 315},
    {"VolumeSlider", Frame::TabControl, 4800, 5376, 1452, 252},
    {"XPButton202", Frame::TabControl, 6400, 5352, 300, 300},
    {"XPButton203", Frame::TabControl, 6720, 5352, 300, 300},
    {"XPButton204", Frame::TabControl, 6720, 5352, 300, 300},
    {"XPButton201", Frame::TabControl, 7080, 5352, 1092, 300},
    {"XPButton2022", Frame::TabControl, 8280, 5352, 732, 300},
    // The preview wall: two columns, four rows of a caption over a picture.
    {"Label9", Frame::Parent, 1752, 240, 2892, 252},
    {"PreviewPic1", Frame::Parent, 1752, 492, 2892, 1932},
    {"Label10", Frame::Parent, 4844, 240, 2892, 252},
    {"PreviewPic2", Frame::Parent, 4844, 492, 2892, 1932},
    {"Label11", Frame::Parent, 1752, 2520, 2892, 252},
    {"PreviewPic3", Frame::Parent, 1752, 2772, 2892, 1932},
    {"Label12", Frame::Parent, 4844, 2520, 2892, 252},
    {"PreviewPic4", Frame::Parent, 4844, 2772, 2892, 1932},
    {"Label13", Frame::Parent, 1752, 4800, 2892, 252},
    {"PreviewPic5", Frame::Parent, 1752, 5052, 2892, 1932},
    {"Label14", Frame::Parent, 4844, 4800, 2892, 252},
    {"PreviewPic6", Frame::Parent, 4844, 5052, 2892, 1932},
    {"Label15", Frame::Parent, 1752, 7080, 2892, 252},
    {"PreviewPic7", Frame::Parent, 1752, 7332, 2892, 1932},
    {"Label16", Frame::Parent, 4844, 7080, 2892, 252},
    {"PreviewPic8", Frame::Parent, 4844, 7332, 2892, 1932},
    {"XPButton2018", Frame::Parent, 1752, 9360, 852, 300},
    {"UpdateLabel", Frame::Parent, 3052, 9384, 4000, 252},

    // Tab 1, ISS Tracking.
    {"WebBrowser1", Frame::TabControl, 120, 360, 9538, 4742},
    {"Text1", Frame::TabControl, 120, 5119, 9538, 288},
    {"Command8", Frame::TabControl, 120, 5455, 852, 252},
    {"Command9", Frame::TabControl, 960, 5455, 852, 252},
    {"Command14", Frame::TabControl, 1920, 5455, 852, 252},
    {"XPButton2023", Frame::TabControl, 3000, 5455, 852, 252},
    {"XPButton2020", Frame::TabControl, 4080, 5455, 852, 252},
    {"XPButton2019", Frame::TabControl, 5040, 5455, 852, 252},
    // Tab 2, Heavens Above.
    {"WebBrowser4", Frame::TabControl, 120, 360, 9538, 4742},
    {"Text4", Frame::TabControl, 120, 5119, 9538, 288},
    {"Command4", Frame::TabControl, 120, 5455, 852, 252},
    {"Command7", Frame::TabControl, 960, 5455, 852, 252},
    {"Command15", Frame::TabControl, 1920, 5455, 852, 252},
    {"XPButton2024", Frame::TabControl, 3000, 5455, 852, 252},
    {"Command6", Frame::TabControl, 4080, 5455, 1332, 252},
    {"XPButton2016", Frame::TabControl, 5520, 5455, 852, 252},
    // Tab 3, Sat Predictions.
    {"WebBrowser3", Frame::TabControl, 120, 360, 9538, 4742},
    {"Text3", Frame::TabControl, 120, 5119, 9538, 288},
    {"Command10", Frame::TabControl, 120, 5455, 852, 252},
    {"Command11", Frame::TabControl, 960, 5455, 852, 252},
    {"Command16", Frame::TabControl, 1920, 5455, 852, 252},
    {"XPButton2021", Frame::TabControl, 2880, 5455, 972, 252},
    // Tab 4, Sat Tracking.
    {"WebBrowser2", Frame::TabControl, 120, 360, 9538, 4742},
    {"Text2", Frame::TabControl, 120, 5119, 9538, 288},
    {"Command12", Frame::TabControl, 120, 5455, 852, 252},
    {"Command13", Frame::TabControl, 960, 5455, 852, 252},
    {"Command17", Frame::TabControl, 1920, 5455, 852, 252},

    // Tab 5, Solar.
    {"Picture2", Frame::TabControl, 4374, 310, 3840, 3840},
    {"Label4", Frame::TabControl, 4374, 4158, 2172, 252},
    {"Combo1", Frame::TabControl, 6646, 4158, 2892, 315},
    {"Line1", Frame::TabControl, 3180, 360, 15, 5331},
    {"XPLV4", Frame::TabControl, 60, 3000, 3060, 1955},
    {"ImageHScroll", Frame::TabControl, 60, 5015, 3060, 252},
    {"XPButton2011", Frame::TabControl, 300, 5315, 372, 372},
    {"XPButton2012", Frame::TabControl, 780, 5315, 372, 372},
    {"XPButton2013", Frame::TabControl, 1260, 5315, 372, 372},
    {"XPButton2014", Frame::TabControl, 1740, 5315, 372, 372},
    {"XPButton2015", Frame::TabControl, 2220, 5315, 372, 372},

    // Tab 6, Shuttle Countdown.
    {"CountdownBrowser", Frame::TabControl, 1768, 1672, 6252, 2652},
    {"Picture5", Frame::TabControl, 7768, 1672, 372, 2652},
    {"Picture6", Frame::TabControl, 1768, 1672, 6252, 2652},
    {"Label5", Frame::TabControl, 1768, 4672, 6252, 300},
    {"ProgressBar201", Frame::TabControl, 1768, 4388, 6252, 252},

    // Tab 7, Usefull Links.
    {"WebBrowser5", Frame::TabControl, 120, 360, 9538, 5030},
    {"XPButton2010", Frame::TabControl, 120, 5455, 852, 252},
    {"XPButton209", Frame::TabControl, 960, 5455, 852, 252},
    {"XPButton208", Frame::TabControl, 1920, 5455, 852, 252},

    // Tab 8, Prefs.
    {"PrefsFrame", Frame::TabControl, 1588, 292, 6612, 5412},

    // Tab 9, Luna.
    {"LunaBrowser", Frame::TabControl, 120, 360, 9538, 5078},
    {"XPButton2028", Frame::TabControl, 120, 5455, 852, 252},
    {"XPButton2027", Frame::TabControl, 960, 5455, 852, 252},
    {"XPButton2026", Frame::TabControl, 1920, 5455, 852, 252},
    {"XPButton2025", Frame::TabControl, 3000, 5455, 852, 252},
};

// Linear search by exact name; nullptr for a name the table lacks.
const DesignEntry* findDesign(const QString& name) {
    for (const auto& e : kDesign) {
        if (name == QLatin1String(e.name))
            return &e;
    }
    return nullptr;
}

// The web tabs whose view fills the page above a row of buttons; the view's name is the
// tab table's.
struct WebTabRow {
    tabs::Tab tab;
    const char* hint; // nullptr: no hint line
    const char* firstButton;
    QVector<const char*> buttons;
    double viewMargin; // taken from the view's height besides the buttons and hint line
};

// Built once on first use. viewMargin is 48 on every row but Luna's, whose view runs down to its
// buttons.
const QVector<WebTabRow>& webTabRows() {
    static const QVector<WebTabRow> rows = {
        {tabs::IssTracking,
         "Text1",
         "Command8",
         {"Command8", "Command9", "Command14", "XPButton2023", "XPButton2019", "XPButton2020"},
         48},
        {tabs::HeavensAbove,
         "Text4",
         "Command4",
         {"Command4", "Command6", "Command7", "Command15", "XPButton2024", "XPButton2016"},
         48},
        {tabs::SatPredictions,
         "Text3",
         "Command10",
         {"Command10", "Command11", "Command16", "XPButton2021"},
         48},
        {tabs::SatTracking, "Text2", "Command12", {"Command12", "Command13", "Command17"}, 48},
        {tabs::UsefullLinks,
         nullptr,
         "Command4",
         {"XPButton208", "XPButton209", "XPButton2010"},
         48},
        {tabs::Luna,
         nullptr,
         "Command4",
         {"XPButton2025", "XPButton2026", "XPButton2027", "XPButton2028"},
         0},
    };
    return rows;
}

// The layout's working copy of the geometry; records every assignment it makes.
class Work {
public:
    // Keeps references only: the Input and the Result must outlive the Work.
    Work(const Input& in, Result& out) : m_in(in), m_out(out) {}

    // The first read of a name copies its rectangle into the result, so later reads see what
    // earlier setters wrote. A name found neither in the current geometry nor in the design is
    // stored as an empty rectangle.
    QRectF get(const QString& name) {
        auto it = m_out.geometry.constFind(name);
        if (it != m_out.geometry.constEnd())
            return *it;
        QRectF r;
        if (m_in.current.contains(name))
            r = m_in.current.value(name);
        else if (const auto* d = findDesign(name))
            r = QRectF(d->left, d->top, d->width, d->height);
        m_out.geometry.insert(name, r);
        return r;
    }

    // moveLeft and moveTop keep the size and change only the position.
    void setLeft(const QString& name, double v) {
        QRectF r = get(name);
        r.moveLeft(v);
        m_out.geometry[name] = r;
        touch(name).left = v;
    }
    void setTop(const QString& name, double v) {
        QRectF r = get(name);
        r.moveTop(v);
        m_out.geometry[name] = r;
        touch(name).top = v;
    }
    void setWidth(const QString& name, double v) {
        // A negative size is never applied. It is listed as "name.width" or "name.height", and
        // both the geometry and the placement stay as they were. Zero is accepted.
        if (v < 0) {
            m_out.skipped << name + QStringLiteral(".width");
            return;
        }
        QRectF r = get(name);
        r.setWidth(v);
        m_out.geometry[name] = r;
        touch(name).width = v;
    }
    void setHeight(const QString& name, double v) {
        if (v < 0) {
            m_out.skipped << name + QStringLiteral(".height");
            return;
        }
        QRectF r = get(name);
        r.setHeight(v);
        m_out.geometry[name] = r;
        touch(name).height = v;
    }
    // A line's far end: its length follows from its start.
    void setBottom(const QString& name, double y) { setHeight(name, y - get(name).top()); }

private:
    // One placement per name, holding only the fields set so far. Its frame comes from frameOf, so
    // a control missing from the design counts as on the tab control.
    Placement& touch(const QString& name) {
        for (auto& p : m_out.placements) {
            if (p.name == name)
                return p;
        }
        Placement p;
        p.name = name;
        p.frame = frameOf(name);
        m_out.placements.append(p);
        return m_out.placements.last();
    }

    const Input& m_in;
    Result& m_out;
};

// Rounded to a whole number, then halved.
double half(double v) {
    // Example: 5755 halves to 2877.5, so centred places can land on half a twip.
    return std::round(v) / 2.0;
}

// Measured from the window's right edge, not the tab's, so the bar sits just left of panels 4 and
// 5.
void placeWebProgressBar(Work& w, const Input& in) {
    const QString bar = QStringLiteral("WebProgressBar");
    w.setLeft(bar, webProgressBarLeft(in, w.get(bar).width()));
}

// The wall, the player and the starfield share one size. At the design tab size, TW 9788 and TH
// 5755 with a combo 315 high, that is 9788 - 300 = 9488 across and 5755 - 480 - 315 = 4960 down,
// which are the design values.
void layoutTv(Work& w, const Input& in, Result& out, double TW, double TH) {
    const double comboH = w.get(QStringLiteral("ChannelCombo")).height();

    const QString wall = QStringLiteral("XPFrame201");
    w.setLeft(wall, 120);
    w.setWidth(wall, TW - 300);
    w.setHeight(wall, TH - 480 - comboH);

    const double wallW = w.get(wall).width();
    // Two columns with a 200 gap either side of the wall's middle. Example: with a wall 9488 wide
    // and pictures 2892 wide, x1 = 4744 - 2892 - 100 = 1752 and x2 = 4844.
    const double x1 = wallW / 2 - w.get(QStringLiteral("PreviewPic1")).width() - 100;
    const double x2 = wallW / 2 + 100;
    // Odd pictures go in the left column; the caption of PreviewPic i is Label(8 + i), so Label9
    // to Label16.
    for (int i = 1; i <= 8; ++i) {
        const double x = (i % 2 == 1) ? x1 : x2;
        w.setLeft(QStringLiteral("PreviewPic%1").arg(i), x);
        w.setLeft(QStringLiteral("Label%1").arg(8 + i), x);
    }
    w.setLeft(QStringLiteral("XPButton2018"), x1);
    w.setLeft(QStringLiteral("UpdateLabel"), x1 + 1300);

    for (const char* name : {"RealAudio1", "Picture3"}) {
        w.setWidth(QLatin1String(name), TW - 300);
        w.setHeight(QLatin1String(name), TH - 480 - comboH);
    }

    // Read after the resize above, so MessLabel spans the new starfield and starts halfway down
    // it.
    const QRectF stars = w.get(QStringLiteral("Picture3"));
    w.setWidth(QStringLiteral("MessLabel"), stars.width());
    w.setTop(QStringLiteral("MessLabel"), stars.height() / 2);

    // Only flags are set here; the caller does the repaint and the showing.
    if (in.previewWallVisible) {
        out.repaintPreviewWall = true;
        out.playerVisible = true;
    }

    w.setHeight(QStringLiteral("TreeView1"), stars.height());
    w.setHeight(QStringLiteral("XPFrame202"), stars.height());

    const QRectF player = w.get(QStringLiteral("RealAudio1"));
    // Example: 360 + 4960 + 32 = 5352 for the combo and the buttons, and 5376 for the slider,
    // which are their design tops.
    const double comboTop = player.top() + player.height() + 32;
    w.setTop(QStringLiteral("ChannelCombo"), comboTop);
    w.setTop(QStringLiteral("VolumeSlider"), comboTop + 24);
    for (const char* name :
         {"XPButton201", "XPButton202", "XPButton203", "XPButton204", "XPButton2022"})
        w.setTop(QLatin1String(name), comboTop);
}

// At the design size, TW 9788 and TH 5755 with buttons 252 and a hint 288 high, the view is 9538
// wide and 5330 - 252 - 288 - 48 = 4742 high. B is 6180 - 425 - 300 = 5455, and the hint's top is
// 5455 - 288 - 48 = 5119.
void layoutWeb(Work& w, const Input& in, const WebTabRow& row, double TW, double TH) {
    const double CW = TW - 250;
    const double CH = TH - 425;
    // B comes from the window, not the tab: the buttons' top, 725 twips above the status bar.
    const double B = in.window.height() - in.statusBarHeight - 425 - 300;
    const double Hb = w.get(QLatin1String(row.firstButton)).height();
    // The view is looked up through the tab table, so a row only needs its tab id.
    const QString view = QLatin1String(tabs::tabInfo(row.tab).view);

    w.setWidth(view, CW);
    if (row.hint) {
        const QString hint = QLatin1String(row.hint);
        const double hintH = w.get(hint).height();
        w.setHeight(view, CH - Hb - hintH - row.viewMargin);
        w.setTop(hint, B - hintH - 48);
        w.setWidth(hint, CW);
    } else {
        w.setHeight(view, CH - Hb - row.viewMargin);
    }
    for (const char* b : row.buttons)
        w.setTop(QLatin1String(b), B);
    placeWebProgressBar(w, in);
}

// Example: Line1 keeps its top of 360, so a TH of 5755 gives a height of 5755 - 64 - 360 = 5331.
// XPLV4 becomes 5755 - 3800 = 1955 high.
void layoutSolar(Work& w, double TW, double TH) {
    const QString pic = QStringLiteral("Picture2");
    const QString caption = QStringLiteral("Label4");
    const QString combo = QStringLiteral("Combo1");
    const QString list = QStringLiteral("XPLV4");

    w.setBottom(QStringLiteral("Line1"), TH - 64);
    w.setHeight(list, TH - 3800);

    // The picture side is the solar tab's own rule, which its viewer also follows.
    const QRectF picture = w.get(pic);
    // The list is read after its height change, so solarTabPlaces sees the new height.
    const QRectF label = w.get(caption);
    const QRectF l = w.get(list);
    const solar::SolarTabPlaces places =
        solar::solarTabPlaces({TW, TH, picture.top(), picture.width(), picture.height(),
                               label.width(), label.height(), l.top(), l.height()});
    w.setLeft(pic, places.pictureLeft);
    w.setLeft(caption, places.label4Left);
    w.setLeft(combo, places.combo1Left);
    w.setWidth(combo, places.combo1Width);
    w.setTop(combo, places.under.combo1Top);
    w.setTop(caption, places.under.label4Top);

    w.setTop(QStringLiteral("ImageHScroll"), places.scrollTop);
    for (int i = 2011; i <= 2015; ++i)
        w.setTop(QStringLiteral("XPButton%1").arg(i), places.buttonsTop);
}

void layoutCountdown(Work& w, const Input& in, double TW, double TH) {
    const QString view = QStringLiteral("CountdownBrowser");
    const QRectF v = w.get(view);
    // Centred across the tab and 120 low. Example: half(9788) - half(6252) = 4894 - 3126 = 1768,
    // and 2877.5 - 1326 + 120 = 1671.5.
    w.setLeft(view, half(TW) - half(v.width()));
    w.setTop(view, half(TH) - half(v.height()) + 120);

    w.setLeft(QStringLiteral("Picture5"), half(TW) - half(v.width()) + 6000);
    w.setTop(QStringLiteral("Picture5"), half(TH) - half(v.height()) + 120);

    // Read again so that the pictures and labels below follow the view's new place.
    const QRectF placed = w.get(view);
    w.setLeft(QStringLiteral("Picture6"), placed.left());
    w.setTop(QStringLiteral("Picture6"), placed.top());
    w.setLeft(QStringLiteral("Label5"), placed.left());
    w.setTop(QStringLiteral("Label5"), placed.top() + 3000);
    w.setLeft(QStringLiteral("ProgressBar201"), placed.left());
    // Example: 1672 + 2652 + 64 = 4388, just under the view.
    w.setTop(QStringLiteral("ProgressBar201"), placed.top() + placed.height() + 64);
    placeWebProgressBar(w, in);
}

// Example: half(9788) - half(6612) = 1588 and 2877.5 - 2706 + 120 = 291.5, close to the design's
// 292.
void layoutPrefs(Work& w, double TW, double TH) {
    const QString frame = QStringLiteral("PrefsFrame");
    const QRectF f = w.get(frame);
    w.setLeft(frame, half(TW) - half(f.width()));
    w.setTop(frame, half(TH) - half(f.height()) + 120);
}

} // namespace

// Adds the frame around the page, the tab header row and the status bar to the page size.
QSizeF outerSizeForPage(const QSizeF& page, double statusBarHeight) {
    return QSizeF(page.width() + kFrameWidth,
                  page.height() + kTabHeaderHeight + statusBarHeight + kFrameHeight);
}

// Centring places the Prefs frame's top at (tabHeight - h) / 2 + 120. With tabHeight = h + 2 *
// (header - 120), that top equals the header height exactly. The page excludes the header, and
// both sides round up to whole pixels.
QSize minimumPageSize(double tpp) {
    const double tabWidth = kDesignWindowWidth - kFrameWidth;
    // The Prefs frame, centred 120 twips low, is the tallest thing on a tab: its top must
    // stay below the header row.
    const QRectF prefs = *designPlace(QStringLiteral("PrefsFrame"));
    // PrefsFrame is in kDesign, so the optional is never empty here.
    const double tabHeight = prefs.height() + 2 * (kTabHeaderHeight - 120);
    return QSize(qCeil(tabWidth / tpp), qCeil((tabHeight - kTabHeaderHeight) / tpp));
}

// Controls missing from the design default to the tab control.
Frame frameOf(const QString& control) {
    if (const auto* d = findDesign(control))
        return d->frame;
    return Frame::TabControl;
}

std::optional<QRectF> designPlace(const QString& control) {
    if (const auto* d = findDesign(control))
        return QRectF(d->left, d->top, d->width, d->height);
    return std::nullopt;
}

// Names come out in table order.
QStringList controlNames() {
    QStringList names;
    for (const auto& e : kDesign)
        names << QLatin1String(e.name);
    return names;
}

// Panels 4 and 5 are in pixels, so twipsPerPixel turns them into twips. Example: a window 9852
// wide with panels of 100 and 80 at 15 twips per pixel and a bar 1500 wide gives 9852 - 2700 -
// 1500 - 340 = 5312.
double webProgressBarLeft(const Input& in, double barWidth) {
    return in.window.width() - (in.panel4Width + in.panel5Width) * in.twipsPerPixel - barWidth -
           340;
}

// Null for a control no setter touched, even if it was read.
const Placement* Result::find(const QString& name) const {
    for (const auto& p : placements) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// Geometry also holds controls that were only read; an unknown name gives an empty rectangle.
QRectF Result::rect(const QString& name) const {
    return geometry.value(name);
}

Result resizeControls(const Input& in) {
    Result out;
    Work w(in, out);
    const double W = in.window.width();
    const double H = in.window.height();

    // 1. The tab control fills the window above the status bar.
    const QString tabs = QStringLiteral("SSTab1");
    w.setHeight(tabs, H - in.statusBarHeight - 425);
    // Example: a window 9852 wide leaves a tab 9788 wide.
    w.setWidth(tabs, W - 64);
    const double TW = w.get(tabs).width();
    const double TH = w.get(tabs).height();

    // 2. Starfield centre from the picture's size before it is resized.
    const QRectF stars = w.get(QStringLiteral("Picture3"));
    // The starfield's own units halved, less 16. Example: a width of 9488 is about 13335 units,
    // half is 6667.5, and less 16 rounds to 6652.
    out.starfieldCentre = QPoint(qRound(stars.width() / kStarUnitX / 2 - 16),
                                 qRound(stars.height() / kStarUnitY / 2 - 16));

    // 3 to 9. The current tab only.
    const bool known = in.tab >= 0 && in.tab < tabs::kTabCount;
    const auto is = [&](tabs::TabKind kind) { return known && tabs::tabInfo(in.tab).kind == kind; };
    if (is(tabs::TabKind::Tv))
        layoutTv(w, in, out, TW, TH);
    else
        out.playerHidden = true;

    for (const auto& row : webTabRows()) {
        if (row.tab == in.tab)
            layoutWeb(w, in, row, TW, TH);
    }
    if (is(tabs::TabKind::Solar))
        layoutSolar(w, TW, TH);
    else if (in.tab == tabs::ShuttleCountdown)
        layoutCountdown(w, in, TW, TH);
    else if (is(tabs::TabKind::Prefs))
        layoutPrefs(w, TW, TH);

    // 10. Always: the small status pictures and the width of the message panel.
    for (const char* name : {"ScopeMixedSmall", "ScopeVU", "Picture1", "Picture4"})
        w.setTop(QLatin1String(name), kStatusPictureTop);
    // The message panel takes the window's width in pixels less 445. Example: 9852 twips at 15
    // twips per pixel is 657, which leaves 212. A window too narrow leaves the width unset and
    // lists it in skipped.
    const int panel3 = qRound(W / in.twipsPerPixel - 445);
    if (panel3 >= 0)
        out.panel3Width = panel3;
    else
        out.skipped << QStringLiteral("StatusBar1.panel3");

    return out;
}

// While the window folds, every field keeps its default. A minimised window is not laid out; it
// goes to the tray only when minToTray is set.
ResizeReaction onWindowResized(bool folding, WindowStateKind state, bool minToTray) {
    ResizeReaction r;
    if (folding)
        return r;
    r.placeStatusPictures = true;
    r.startResize = state != WindowStateKind::Minimized;
    r.recordMaximised = state == WindowStateKind::Maximized;
    r.hideToTray = state == WindowStateKind::Minimized && minToTray;
    return r;
}

} // namespace layout
