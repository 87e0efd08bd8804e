/*
 * Exercises the window layout, tab switching, channel sidebar and keyboard rules as pure functions
 * with Qt Test, feeding each one an Input or plain values and checking the twip rectangles, flags
 * and states it returns. TestLayout drives layout::resizeControls through each tab, window size,
 * DPI and too-small case, plus the twips conversions and the reaction to window state changes.
 * TestTabRules covers tab switch plans, the TV pause/stop/continue round trip and the pointer
 * rules for the sidebar, and TestKeyRules feeds characters to a KeyBuffer. No widgets are created:
 * each Result is read back through rect(), find(), skipped and its flags, and main runs the three
 * suites in turn.
 */
#include "app/KeyRules.h"
#include "app/Layout.h"
#include "app/TabRules.h"
#include "channels/SidebarRules.h"
#include "platform/SharedState.h"
#include "platform/Twips.h"
#include "web/WebTabs.h"

#include <QtTest>

using layout::Frame;
using layout::Input;
using layout::Result;

namespace {

// Builds an Input with only the tab and the window size in twips set; every other field keeps its
// default, so tests that need a current rect, a DPI or a status bar height set it on the returned
// copy.
Input inputFor(int tab, double w, double h) {
    Input in;
    in.tab = tab;
    in.window = QSizeF(w, h);
    return in;
}

} // namespace

// ---------------------------------------------------------------------------------------
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    // Checks the ISS tab at the design window size of 9852 x 6552. The tab control is 64 twips
    // narrower and 797 shorter than the window. The browser sits at (120, 360) and is 250 narrower
    // than the tab control. The hint line starts 17 below the browser's bottom (360 + 4742 + 17 =
    // 5119), and the button row starts 336 below that (5455).
    void designWindowTab1() {
        const Result r = layout::resizeControls(inputFor(1, 9852, 6552));
        QCOMPARE(r.rect("SSTab1").size(), QSizeF(9788, 5755));
        QCOMPARE(r.rect("WebBrowser1"), QRectF(120, 360, 9538, 4742));
        QCOMPARE(r.rect("Text1").top(), 5119.0);
        QCOMPARE(r.rect("Text1").width(), 9538.0);
        for (const char* b :
             {"Command8", "Command9", "Command14", "XPButton2023", "XPButton2019", "XPButton2020"})
            QCOMPARE(r.rect(b).top(), 5455.0);
        // 9852 - (66 + 369) * 15 - 1500 - 340
        QCOMPARE(r.rect("WebProgressBar").left(), 1487.0);
        // 212 matches the window width in pixels less 445: 9852 / 15 = 656.8, less 445, rounds to
        // 212. The rows of statusBar_data fit the same rule at other widths and DPIs.
        QCOMPARE(r.panel3Width, std::optional<int>(212));
        QVERIFY(r.skipped.isEmpty());
        // Any tab but TV hides the player; onlyCurrentTabIsPlaced checks this for other tabs.
        QVERIFY(r.playerHidden);
    }

    // Each row covers one web tab: the browser's size, the hint line under it and the button row.
    // On the 15000 x 10000 window the browser grows one for one with the window (14686 = 15000 -
    // 314 and 8190 = 10000 - 1810, the same margins as at design size), so the hint and the
    // buttons both move down by the same 3448.
    void webTabs_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QSizeF>("viewSize");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<double>("hintTop");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<double>("buttonTop");

        const QSizeF design(9852, 6552), big(15000, 10000);
        const QStringList tab1{"Command8",     "Command9",     "Command14",
                               "XPButton2023", "XPButton2019", "XPButton2020"};
        const QStringList tab2{"Command4",  "Command6",     "Command7",
                               "Command15", "XPButton2024", "XPButton2016"};
        const QStringList tab3{"Command10", "Command11", "Command16", "XPButton2021"};
        const QStringList tab4{"Command12", "Command13", "Command17"};
        const QStringList tab7{"XPButton208", "XPButton209", "XPButton2010"};
        const QStringList tab9{"XPButton2025", "XPButton2026", "XPButton2027", "XPButton2028"};

        QTest::newRow("ISS, large") << 1 << big << "WebBrowser1" << QSizeF(14686, 8190) << "Text1"
                                    << 8567.0 << tab1 << 8903.0;
        QTest::newRow("Heavens Above") << 2 << design << "WebBrowser4" << QSizeF(9538, 4742)
                                       << "Text4" << 5119.0 << tab2 << 5455.0;
        QTest::newRow("Sat Predictions") << 3 << design << "WebBrowser3" << QSizeF(9538, 4742)
                                         << "Text3" << 5119.0 << tab3 << 5455.0;
        QTest::newRow("Sat Tracking, large") << 4 << big << "WebBrowser2" << QSizeF(14686, 8190)
                                             << "Text2" << 8567.0 << tab4 << 8903.0;
        // No hint line: 48 twips above the buttons on Links, none on Luna.
        QTest::newRow("Links") << 7 << design << "WebBrowser5" << QSizeF(9538, 5030) << "" << 0.0
                               << tab7 << 5455.0;
        // Links keeps its extra 288 twips at the large size too: 8478 = 8190 + 288, the height
        // Text1 has in tooSmallSkipsAndGoesOn.
        QTest::newRow("Links, large")
            << 7 << big << "WebBrowser5" << QSizeF(14686, 8478) << "" << 0.0 << tab7 << 8903.0;
        // With no hint line, Luna's browser is 336 twips taller than one that has a hint line
        // (5078 against 4742), and its buttons stay at 5455.
        QTest::newRow("Luna") << 9 << design << "LunaBrowser" << QSizeF(9538, 5078) << "" << 0.0
                              << tab9 << 5455.0;
    }
    // For each row the browser is always at (120, 360), the hint line, when there is one, is as
    // wide as the browser, and every button moves only vertically.
    void webTabs() {
        QFETCH(int, tab);
        QFETCH(QSizeF, window);
        QFETCH(QString, view);
        QFETCH(QSizeF, viewSize);
        QFETCH(QString, hint);
        QFETCH(double, hintTop);
        QFETCH(QStringList, buttons);
        QFETCH(double, buttonTop);

        const Result r = layout::resizeControls(inputFor(tab, window.width(), window.height()));
        QCOMPARE(r.rect(view), QRectF(QPointF(120, 360), viewSize));
        if (!hint.isEmpty()) {
            QCOMPARE(r.rect(hint).top(), hintTop);
            QCOMPARE(r.rect(hint).width(), viewSize.width());
        }
        for (const QString& b : buttons) {
            QCOMPARE(r.rect(b).top(), buttonTop);
            QVERIFY2(!r.find(b)->left.has_value(), qPrintable(b)); // keeps its column
        }
        // Every web tab places the status bar progress bar. The window sizes chosen here are large
        // enough that nothing is skipped.
        QVERIFY(r.find("WebProgressBar"));
        QVERIFY(r.skipped.isEmpty());
    }

    // Lists controls of other tabs that must have no placement while the given tab is current; the
    // TV, Solar and Prefs rows also leave out the web progress bar.
    void onlyCurrentTabIsPlaced_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("untouched");
        QTest::newRow("TV") << 0 << QStringList{"WebBrowser1", "PrefsFrame", "WebProgressBar"};
        QTest::newRow("ISS") << 1 << QStringList{"WebBrowser4", "RealAudio1", "Picture2"};
        QTest::newRow("Solar") << 5 << QStringList{"WebBrowser1", "WebProgressBar", "XPFrame201"};
        QTest::newRow("Prefs") << 8 << QStringList{"CountdownBrowser", "WebProgressBar", "Text1"};
    }
    void onlyCurrentTabIsPlaced() {
        QFETCH(int, tab);
        QFETCH(QStringList, untouched);
        const Result r = layout::resizeControls(inputFor(tab, 12000, 9000));
        for (const QString& name : untouched)
            QVERIFY2(!r.find(name), qPrintable(name));
        // The player is hidden for every tab except TV, which is tab 0.
        QCOMPARE(r.playerHidden, tab != 0);
    }

    // The player is the window width less 364 twips, and its top of 360 plus its height plus 32
    // gives the channel selector's top: 360 + 4960 + 32 = 5352 at design size and 360 + 8408 + 32
    // = 8800 at 15000 x 10000. The two preview columns stay 3092 apart and move right by half the
    // width gained, 2574 for the 5148 extra twips.
    void tvTab_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("playerSize");
        QTest::addColumn<double>("leftColumn");
        QTest::addColumn<double>("rightColumn");
        QTest::addColumn<double>("comboTop");
        QTest::newRow("design") << QSizeF(9852, 6552) << QSizeF(9488, 4960) << 1752.0 << 4844.0
                                << 5352.0;
        QTest::newRow("large") << QSizeF(15000, 10000) << QSizeF(14636, 8408) << 4326.0 << 7418.0
                               << 8800.0;
    }
    void tvTab() {
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, playerSize);
        QFETCH(double, leftColumn);
        QFETCH(double, rightColumn);
        QFETCH(double, comboTop);

        const Result r = layout::resizeControls(inputFor(0, window.width(), window.height()));
        for (const char* name : {"XPFrame201", "RealAudio1", "Picture3"})
            QCOMPARE(r.rect(name), QRectF(QPointF(120, 360), playerSize));
        // Odd-numbered previews and their labels (Label9, Label11 and so on) go in the left column
        // and even ones in the right. Each preview is placed relative to its parent frame rather
        // than to the tab control.
        for (int i = 1; i <= 8; ++i) {
            const double x = i % 2 ? leftColumn : rightColumn;
            QCOMPARE(r.rect(QString("PreviewPic%1").arg(i)).left(), x);
            QCOMPARE(r.rect(QString("Label%1").arg(8 + i)).left(), x);
            QCOMPARE(r.find(QString("PreviewPic%1").arg(i))->frame, Frame::Parent);
        }
        QCOMPARE(r.rect("XPButton2018").left(), leftColumn);
        QCOMPARE(r.rect("UpdateLabel").left(), leftColumn + 1300);
        QCOMPARE(r.rect("MessLabel").width(), playerSize.width());
        // The message label spans the player's width and starts half way down it.
        QCOMPARE(r.rect("MessLabel").top(), playerSize.height() / 2);
        QCOMPARE(r.rect("TreeView1").height(), playerSize.height());
        QCOMPARE(r.rect("XPFrame202").height(), playerSize.height());
        QCOMPARE(r.rect("XPFrame202").width(), 2652.0);
        QCOMPARE(r.rect("ChannelCombo").top(), comboTop);
        // The volume slider sits 24 twips lower than the selector and the buttons beside it.
        QCOMPARE(r.rect("VolumeSlider").top(), comboTop + 24);
        for (const char* b :
             {"XPButton201", "XPButton202", "XPButton203", "XPButton204", "XPButton2022"})
            QCOMPARE(r.rect(b).top(), comboTop);
        // With no open preview wall, the TV tab neither shows the player nor asks for a repaint.
        QVERIFY(!r.playerHidden);
        QVERIFY(!r.playerVisible);
        QVERIFY(!r.repaintPreviewWall);
    }

    // An open preview wall turns on both of the flags that tvTab expects off.
    void tvTabWithPreviewWallOpen() {
        Input in = inputFor(0, 9852, 6552);
        in.previewWallVisible = true;
        const Result r = layout::resizeControls(in);
        QVERIFY(r.repaintPreviewWall);
        QVERIFY(r.playerVisible);
    }

    // The starfield centre is taken from the Picture3 rect given in current, before the picture is
    // stretched to 14636 twips, so resizing does not move it. With no current rect, as on tab 3
    // below, the result is (6652, 4552).
    void starfieldCentreFromSizeBeforeResize() {
        Input in = inputFor(0, 15000, 10000);
        // 10000 starfield units each way.
        in.current.insert("Picture3", QRectF(120, 360, 7115.044, 5428.572));
        const Result r = layout::resizeControls(in);
        QCOMPARE(r.starfieldCentre, QPoint(4984, 4984));
        QCOMPARE(r.rect("Picture3").width(), 14636.0);

        const Result design = layout::resizeControls(inputFor(3, 9852, 6552));
        QCOMPARE(design.starfieldCentre, QPoint(6652, 4552));
    }

    // The picture is centred in the tab control and shifted 1400 right, but never left of 3240. At
    // 6000 wide the tab control is 5936, which gives 2968 - 1920 + 1400 = 2448, so 3240 is used;
    // the 9000-wide image gives 1794 and is clamped the same way. The selector starts 100 twips
    // right of the caption's right edge (4374 + 2172 + 100 = 6646), and the caption and selector
    // sit 8 twips below the picture (310 + 3840 + 8 = 4158).
    void solar_data() {
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("caption");
        QTest::addColumn<double>("pictureLeft");
        QTest::addColumn<double>("comboLeft");
        QTest::addColumn<double>("captionTop");
        QTest::addColumn<double>("comboTop");

        // Centred right of the dividing line: 9788 / 2 - 3840 / 2 + 1400.
        QTest::newRow("centred") << 9852.0 << QSizeF(3840, 3840) << QSizeF(2172, 252) << 4374.0
                                 << 6646.0 << 4158.0 << 4158.0;
        QTest::newRow("narrow window") << 6000.0 << QSizeF(3840, 3840) << QSizeF(2172, 252)
                                       << 3240.0 << 5512.0 << 4158.0 << 4158.0;
        QTest::newRow("wide image") << 9852.0 << QSizeF(9000, 1200) << QSizeF(1800, 252) << 3240.0
                                    << 5140.0 << 1518.0 << 1518.0;
        // 310 + 5600 + 8 falls below the tab (5755): caption to the top, selector under it.
        QTest::newRow("tall image") << 9852.0 << QSizeF(3840, 5600) << QSizeF(2000, 300) << 4374.0
                                    << 6474.0 << 360.0 << 660.0;
        // 310 + 5437 + 8 = 5755 equals the tab control's height, so a caption top equal to the tab
        // height still counts as fitting. Only a greater value moves the caption to the top, as in
        // the tall image row, where the selector then starts at 360 + 300 = 660.
        QTest::newRow("just fits") << 9852.0 << QSizeF(3840, 5437) << QSizeF(2172, 252) << 4374.0
                                   << 6646.0 << 5755.0 << 5755.0;
    }
    // Places Picture2 and Label4 away from their final spots, so each row shows the solar tab
    // moving them; the picture keeps its top of 310 and its size.
    void solar() {
        QFETCH(double, windowWidth);
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, caption);
        QFETCH(double, pictureLeft);
        QFETCH(double, comboLeft);
        QFETCH(double, captionTop);
        QFETCH(double, comboTop);

        Input in = inputFor(5, windowWidth, 6552);
        in.current.insert("Picture2", QRectF(QPointF(5000, 310), picture));
        in.current.insert("Label4", QRectF(QPointF(5000, 4000), caption));
        const Result r = layout::resizeControls(in);
        QCOMPARE(r.rect("Picture2"), QRectF(QPointF(pictureLeft, 310), picture));
        QCOMPARE(r.rect("Label4").topLeft(), QPointF(pictureLeft, captionTop));
        QCOMPARE(r.rect("Combo1").topLeft(), QPointF(comboLeft, comboTop));
        // Rechecks the 3240 floor for every row.
        QVERIFY(r.rect("Picture2").left() >= 3240);
    }

    // With a window 8052 tall the tab control is 7255 tall. The divider ends 64 above the tab
    // bottom. The list keeps its corner at (60, 3000) and is 3455 tall, so the scroll bar sits 60
    // below it at 6515 and the buttons 300 below that at 6815.
    void solarList() {
        const Result r = layout::resizeControls(inputFor(5, 9852, 8052)); // TH 7255
        QCOMPARE(r.rect("Line1").bottom(), 7255.0 - 64);
        QCOMPARE(r.rect("Line1").left(), 3180.0);
        QCOMPARE(r.rect("XPLV4"), QRectF(60, 3000, 3060, 3455));
        QCOMPARE(r.rect("ImageHScroll").top(), 6515.0);
        for (int i = 2011; i <= 2015; ++i)
            QCOMPARE(r.rect(QString("XPButton%1").arg(i)).top(), 6815.0);
    }

    // The top-left is the tab control's centre less half the view, with 120 added to y. At design
    // size that is 9788 / 2 - 6252 / 2 = 1768 and 5755 / 2 - 2652 / 2 + 120 = 1671.5. A window
    // smaller than the view gives a negative left of -658, and an odd view width gives a half
    // twip, 1767.5.
    void countdown_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QPointF>("topLeft");
        QTest::newRow("design") << QSizeF(9852, 6552) << QSizeF(6252, 2652)
                                << QPointF(1768, 1671.5);
        QTest::newRow("large") << QSizeF(20000, 12000) << QSizeF(6252, 2652)
                               << QPointF(6842, 4395.5);
        QTest::newRow("smaller than the view")
            << QSizeF(5000, 3500) << QSizeF(6252, 2652) << QPointF(-658, 145.5);
        QTest::newRow("odd view width")
            << QSizeF(9852, 6552) << QSizeF(6253, 2652) << QPointF(1767.5, 1671.5);
    }
    void countdown() {
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, view);
        QFETCH(QPointF, topLeft);

        Input in = inputFor(6, window.width(), window.height());
        in.current.insert("CountdownBrowser", QRectF(QPointF(0, 0), view));
        const Result r = layout::resizeControls(in);
        const QRectF v = r.rect("CountdownBrowser");
        QCOMPARE(v, QRectF(topLeft, view));
        // The countdown view is only moved: its placement has no width or height, so it keeps the
        // size given in current.
        QVERIFY(!r.find("CountdownBrowser")->width && !r.find("CountdownBrowser")->height);
        // Centred, 120 twips low.
        const QRectF tabs = r.rect("SSTab1");
        QCOMPARE(v.center().y(), tabs.height() / 2 + 120);

        // The pictures, the label and the progress bar keep fixed offsets from the view's corner;
        // the progress bar sits 64 twips below the view.
        QCOMPARE(r.rect("Picture5").topLeft(), topLeft + QPointF(6000, 0));
        QCOMPARE(r.rect("Picture6").topLeft(), topLeft);
        QCOMPARE(r.rect("Label5").topLeft(), topLeft + QPointF(0, 3000));
        QCOMPARE(r.rect("ProgressBar201").topLeft(), topLeft + QPointF(0, view.height() + 64));
        QVERIFY(r.find("WebProgressBar"));
    }

    // The 6612 x 5412 preferences frame is centred the same way as the countdown view: 9788 / 2 -
    // 3306 = 1588 and 5755 / 2 - 2706 + 120 = 291.5. For a 12345 x 7001 window the tab control is
    // 12281 x 6204, which gives 2834.5 and 516.
    void prefsFrameCentred_data() {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QPointF>("topLeft");
        QTest::newRow("design") << QSizeF(9852, 6552) << QPointF(1588, 291.5);
        QTest::newRow("large") << QSizeF(20000, 12000) << QPointF(6662, 3015.5);
        QTest::newRow("odd width") << QSizeF(12345, 7001) << QPointF(2834.5, 516);
    }
    void prefsFrameCentred() {
        QFETCH(QSizeF, window);
        QFETCH(QPointF, topLeft);
        const Result r = layout::resizeControls(inputFor(8, window.width(), window.height()));
        const QRectF f = r.rect("PrefsFrame");
        QCOMPARE(f, QRectF(topLeft, QSizeF(6612, 5412)));
        const QRectF tabs = r.rect("SSTab1");
        // The tab size is rounded before halving, so a half twip can only come from an odd tab
        // width.
        QCOMPARE(f.center().x(), std::round(tabs.width()) / 2);
        QCOMPARE(f.center().y(), std::round(tabs.height()) / 2 + 120);
    }

    // Each row picks a window where some computed size would be negative. The layout records it as
    // name.field in skipped, in placement order, leaves that one field as it was and goes on with
    // the rest. For ISS at 3000 x 1800 the tab control is 1003 tall, so the browser would be 1003
    // - 1013 = -10 tall; it keeps 4742, yet Text1 is still placed from the computed bottom, 360 -
    // 10 + 17 = 367.
    void tooSmallSkipsAndGoesOn_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("ISS view too short")
            << 1 << QSizeF(3000, 1800) << QStringList{"WebBrowser1.height", "StatusBar1.panel3"}
            << "Text1" << QRectF(120, 367, 2686, 288);
        QTest::newRow("ISS view keeps its height")
            << 1 << QSizeF(3000, 1800) << QStringList{"WebBrowser1.height", "StatusBar1.panel3"}
            << "WebBrowser1" << QRectF(120, 360, 2686, 4742);
        // The player keeps its height, so the selector stays under it.
        QTest::newRow("TV player too short")
            << 0 << QSizeF(3000, 1500)
            << QStringList{"XPFrame201.height", "RealAudio1.height", "Picture3.height",
                           "StatusBar1.panel3"}
            << "ChannelCombo" << QRectF(120, 5352, 4572, 315);
        // The channel tree frame takes its height from the player picture's kept height of 4960.
        QTest::newRow("TV tree follows the kept picture")
            << 0 << QSizeF(3000, 1500)
            << QStringList{"XPFrame201.height", "RealAudio1.height", "Picture3.height",
                           "StatusBar1.panel3"}
            << "XPFrame202" << QRectF(0, 360, 2652, 4960);
        // The list keeps its height, so the scroll bar lands at 5015, where the design window puts
        // it.
        QTest::newRow("Solar list too short")
            << 5 << QSizeF(9852, 4000) << QStringList{"XPLV4.height"} << "ImageHScroll"
            << QRectF(60, 5015, 3060, 252);
        // The tab control keeps its width; the frame is centred in it.
        QTest::newRow("narrower than the frame")
            << 8 << QSizeF(40, 6552) << QStringList{"SSTab1.width", "StatusBar1.panel3"}
            << "PrefsFrame" << QRectF(1588, 291.5, 6612, 5412);
    }
    // Besides the chosen control, checks that no placement sets a negative width or height,
    // whatever gets skipped.
    void tooSmallSkipsAndGoesOn() {
        QFETCH(int, tab);
        QFETCH(QSizeF, window);
        QFETCH(QStringList, skipped);
        QFETCH(QString, control);
        QFETCH(QRectF, expected);

        const Result r = layout::resizeControls(inputFor(tab, window.width(), window.height()));
        QCOMPARE(r.skipped, skipped);
        QCOMPARE(r.rect(control), expected);
        for (const auto& p : r.placements) {
            QVERIFY2(!p.width || *p.width >= 0, qPrintable(p.name));
            QVERIFY2(!p.height || *p.height >= 0, qPrintable(p.name));
        }
    }

    // The progress bar's left is the window less 435 pixels of panels and less 1840 twips: 19200 -
    // 435 * 15 - 1840 = 10835, and at 12 twips a pixel 9852 - 435 * 12 - 1840 = 2792. Panel 3 is
    // the window width in pixels less 445: 19200 / 15 - 445 = 835 and 9852 / 12 - 445 = 376.
    void statusBar_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("statusHeight");
        QTest::addColumn<int>("panel3");
        QTest::addColumn<double>("barLeft");
        QTest::addColumn<double>("picturesTop");
        QTest::newRow("96 dpi") << 96.0 << QSizeF(9852, 6552) << 372.0 << 212 << 1487.0 << 5788.0;
        QTest::newRow("96 dpi wide")
            << 96.0 << QSizeF(19200, 9000) << 330.0 << 835 << 10835.0 << 8278.0;
        // 12 twips a pixel: the panel widths stand for fewer twips.
        QTest::newRow("120 dpi") << 120.0 << QSizeF(9852, 6552) << 372.0 << 376 << 2792.0 << 5788.0;
    }
    void statusBar() {
        QFETCH(double, dpi);
        QFETCH(QSizeF, window);
        QFETCH(double, statusHeight);
        QFETCH(int, panel3);
        QFETCH(double, barLeft);

        Input in = inputFor(1, window.width(), window.height());
        in.twipsPerPixel = platform::twips::perPixel(dpi);
        in.statusBarHeight = statusHeight;
        const Result r = layout::resizeControls(in);
        QCOMPARE(r.panel3Width, std::optional<int>(panel3));
        QCOMPARE(r.rect("WebProgressBar").left(), barLeft);
        // The progress bar is placed in the status bar's coordinates, not the tab control's.
        QCOMPARE(r.find("WebProgressBar")->frame, Frame::StatusBar);
        // Whatever the tab: the small pictures just below the status bar's top edge.
        for (const char* name : {"ScopeMixedSmall", "ScopeVU", "Picture1", "Picture4"}) {
            QCOMPARE(r.rect(name).top(), 33.0);
            QCOMPARE(r.find(name)->frame, Frame::StatusBar);
        }
    }

    // Twips per pixel is 1440 twips per inch divided by the DPI: 15 at 96, 12 at 120 and 10 at
    // 144. Conversion rounds to whole pixels, so 9538 / 15 = 635.9 becomes 636. In the last row
    // half a pixel (7.5 twips) becomes 1, and -658 / 15 = -43.9 becomes -44.
    void twips_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("tpp");
        QTest::addColumn<QRectF>("twips");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("96") << 96.0 << 15.0 << QRectF(120, 360, 9538, 4742)
                            << QRect(8, 24, 636, 316);
        QTest::newRow("120") << 120.0 << 12.0 << QRectF(120, 360, 9538, 4742)
                             << QRect(10, 30, 795, 395);
        QTest::newRow("144") << 144.0 << 10.0 << QRectF(120, 360, 9538, 4742)
                             << QRect(12, 36, 954, 474);
        QTest::newRow("halves round")
            << 96.0 << 15.0 << QRectF(1671.5, -658, 7.5, 22.4) << QRect(111, -44, 1, 1);
    }
    void twips() {
        QFETCH(double, dpi);
        QFETCH(double, tpp);
        QFETCH(QRectF, twips);
        QFETCH(QRect, pixels);
        QCOMPARE(platform::twips::perPixel(dpi), tpp);
        QCOMPARE(platform::twips::toPixels(twips, tpp), pixels);
        // Converting back to twips is a plain multiplication with no rounding.
        QCOMPARE(platform::twips::toTwips(QRect(2, 3, 4, 5), tpp),
                 QRectF(2 * tpp, 3 * tpp, 4 * tpp, 5 * tpp));
    }

    // At the minimum page size every tab's placed controls are whole inside the tab control.
    void minimumSizeFitsEveryTab_data() {
        // This gives 20 rows: tabs 0 to 9, each at 96 and at 120 DPI.
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("tab");
        for (double dpi : {96.0, 120.0}) {
            for (int tab = 0; tab < 10; ++tab)
                QTest::addRow("%g dpi, tab %d", dpi, tab) << dpi << tab;
        }
    }
    void minimumSizeFitsEveryTab() {
        QFETCH(double, dpi);
        QFETCH(int, tab);
        const double tpp = platform::twips::perPixel(dpi);
        // The minimum page is given in pixels; at 15 twips a pixel it is 653 x 369.
        const QSize page = layout::minimumPageSize(tpp);
        QCOMPARE(layout::minimumPageSize(15), QSize(653, 369));

        Input in;
        in.tab = tab;
        in.twipsPerPixel = tpp;
        // Builds the window from the page size in twips and the default status bar height, so the
        // tab control comes out exactly at the page size, plus the tab header in height.
        in.window = layout::outerSizeForPage(QSizeF(page) * tpp, in.statusBarHeight);
        const Result r = layout::resizeControls(in);
        QCOMPARE(r.skipped, QStringList());
        const QRectF tabs = r.rect("SSTab1");
        QCOMPARE(tabs.width(), page.width() * tpp);
        QCOMPARE(tabs.height(), page.height() * tpp + layout::kTabHeaderHeight);
        for (const auto& p : r.placements) {
            // Controls placed in the status bar or in a parent frame use other coordinates and are
            // left out.
            if (p.frame != Frame::TabControl)
                continue;
            const QRectF c = r.rect(p.name);
            // The latest image's design top, 310, is the one place above the tab body.
            QVERIFY2(c.left() >= 0 && c.top() >= 310, qPrintable(p.name));
            QVERIFY2(c.right() <= tabs.width() && c.bottom() <= tabs.height(), qPrintable(p.name));
        }
    }

    // While the window is folding, nothing is done. A minimised window starts no resize and hides
    // to the tray only when that option is on. Status pictures are placed in every case except
    // folding, and only a maximised window is recorded as such.
    void resizeReaction_data() {
        QTest::addColumn<bool>("folding");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("minToTray");
        QTest::addColumn<bool>("placeStatus");
        QTest::addColumn<bool>("startResize");
        QTest::addColumn<bool>("recordMaximised");
        QTest::addColumn<bool>("hide");
        const int normal = int(WindowStateKind::Normal), min = int(WindowStateKind::Minimized),
                  max = int(WindowStateKind::Maximized);
        QTest::newRow("normal") << false << normal << true << true << true << false << false;
        QTest::newRow("maximised") << false << max << true << true << true << true << false;
        QTest::newRow("minimised to tray")
            << false << min << true << true << false << false << true;
        QTest::newRow("minimised, no tray")
            << false << min << false << true << false << false << false;
        QTest::newRow("closing") << true << max << true << false << false << false << false;
    }
    void resizeReaction() {
        QFETCH(bool, folding);
        QFETCH(int, state);
        QFETCH(bool, minToTray);
        QFETCH(bool, placeStatus);
        QFETCH(bool, startResize);
        QFETCH(bool, recordMaximised);
        QFETCH(bool, hide);
        const auto r = layout::onWindowResized(folding, WindowStateKind(state), minToTray);
        QCOMPARE(r.placeStatusPictures, placeStatus);
        QCOMPARE(r.startResize, startResize);
        QCOMPARE(r.recordMaximised, recordMaximised);
        QCOMPARE(r.hideToTray, hide);
    }
};

// ---------------------------------------------------------------------------------------
class TestTabRules : public QObject {
    Q_OBJECT

private slots:
    // By the rows, prefs are saved and reloaded only when leaving tab 8. Waiting for browsers and
    // showing the progress bar follow whether the destination is a web tab. The player shows only
    // when going to TV, the TV state is remembered only when leaving it, and entering Solar means
    // going to tab 5.
    void plan_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("prefsSaved");
        QTest::addColumn<bool>("webTab");
        QTest::addColumn<bool>("playerVisible");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("solar");
        QTest::newRow("TV to ISS") << 0 << 1 << false << true << false << true << false;
        QTest::newRow("TV to Solar") << 0 << 5 << false << false << false << true << true;
        QTest::newRow("Prefs to TV") << 8 << 0 << true << false << true << false << false;
        QTest::newRow("Prefs to Luna") << 8 << 9 << true << true << false << false << false;
        QTest::newRow("Countdown to Prefs") << 6 << 8 << false << false << false << false << false;
        QTest::newRow("Solar to Links") << 5 << 7 << false << true << false << false << false;
    }
    void plan() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, prefsSaved);
        QFETCH(bool, webTab);
        QFETCH(bool, playerVisible);
        QFETCH(bool, remember);
        QFETCH(bool, solar);
        const tabs::TabSwitchPlan p = tabs::planTabSwitch(from, to);
        QCOMPARE(p.saveAndReloadPrefs, prefsSaved);
        QCOMPARE(p.waitForBrowsers, webTab);
        QCOMPARE(p.showWebProgressBar, webTab);
        QCOMPARE(p.playerVisible, playerVisible);
        QCOMPARE(p.returningToTv, playerVisible);
        QCOMPARE(p.rememberTvState, remember);
        QCOMPARE(p.enteringSolar, solar);
    }

    void webTabs() {
        QList<int> web;
        // Collects the indices below kTabCount that isWebTab accepts; the expected list leaves out
        // TV (0), Solar (5) and Prefs (8).
        for (int t = 0; t < tabs::kTabCount; ++t) {
            if (tabs::isWebTab(t))
                web << t;
        }
        QCOMPARE(web, (QList<int>{1, 2, 3, 4, 6, 7, 9}));
    }

    // A round trip TV -> other tab -> TV. The player's states are given as it reports
    // them: right after the leave request, and right after the play request on return.
    void tvRoundTrip_data() {
        // With pause, a playing player is remembered as Playing even if it already reports Paused,
        // so it restarts on return; every other row keeps the state seen after the request. Only a
        // remembered Playing plays on return. The picture shows video only when the player is
        // Playing again and has video. It starts the starfield when the player is Stopped or plays
        // sound only, and it is left alone while the player is paused or reconnecting.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<PlayState>("before");
        QTest::addColumn<PlayState>("afterRequest");
        QTest::addColumn<PlayState>("remembered");
        QTest::addColumn<bool>("play");
        QTest::addColumn<PlayState>("stateOnReturn");
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<int>("picture");

        using tabs::ReturnPicture;
        constexpr auto Stopped = PlayState::Stopped, Contacting = PlayState::Contacting,
                       Buffering = PlayState::Buffering, Playing = PlayState::Playing,
                       Paused = PlayState::Paused;
        const int unchanged = int(ReturnPicture::Unchanged), video = int(ReturnPicture::ShowVideo),
                  stars = int(ReturnPicture::StartStarfield);
        QTest::newRow("pause: playing, pause seen at once")
            << "pause" << Playing << Paused << Playing << true << Playing << true << video;
        QTest::newRow("pause: playing, pause not seen yet")
            << "pause" << Playing << Playing << Playing << true << Playing << true << video;
        QTest::newRow("pause: user had paused")
            << "pause" << Paused << Paused << Paused << false << Paused << true << unchanged;
        QTest::newRow("pause: buffering")
            << "pause" << Buffering << Paused << Paused << false << Paused << false << unchanged;
        QTest::newRow("pause: nothing playing")
            << "pause" << Stopped << Stopped << Stopped << false << Stopped << false << stars;
        QTest::newRow("stop: playing")
            << "stop" << Playing << Stopped << Stopped << false << Stopped << false << stars;
        // A stopped clip may still report a picture; there is none to show.
        QTest::newRow("stop: playing video")
            << "stop" << Playing << Stopped << Stopped << false << Stopped << true << stars;
        QTest::newRow("continue: video")
            << "continue" << Playing << Playing << Playing << true << Playing << true << video;
        QTest::newRow("continue: sound only")
            << "continue" << Playing << Playing << Playing << true << Playing << false << stars;
        QTest::newRow("continue: reconnecting on return")
            << "continue" << Playing << Playing << Playing << true << Contacting << true
            << unchanged;
        QTest::newRow("continue: user had paused")
            << "continue" << Paused << Paused << Paused << false << Paused << true << unchanged;
    }
    void tvRoundTrip() {
        QFETCH(QString, choice);
        QFETCH(PlayState, before);
        QFETCH(PlayState, afterRequest);
        QFETCH(PlayState, remembered);
        QFETCH(bool, play);
        QFETCH(PlayState, stateOnReturn);
        QFETCH(bool, hasVideo);
        QFETCH(int, picture);

        Preferences prefs;
        prefs.PauseTV = choice == "pause";
        prefs.StopTV = choice == "stop";
        prefs.ContTV = choice == "continue";

        // Only Solar is used as the destination here; going to OnlineTv never asks the player to
        // pause or stop.
        const tabs::PlayerRequest req = tabs::playerRequest(tabs::Solar, prefs);
        QCOMPARE(req.pause, prefs.PauseTV);
        QCOMPARE(req.stop, prefs.StopTV);
        const tabs::PlayerRequest none = tabs::playerRequest(tabs::OnlineTv, prefs);
        QVERIFY(!none.pause && !none.stop);

        const PlayState kept = tabs::tvStateOnLeave(before, afterRequest, req);
        QCOMPARE(kept, remembered);
        QCOMPARE(tabs::playOnReturn(tabs::OnlineTv, kept), play);
        // Nothing plays on returning to a tab other than TV, and only TV changes the picture.
        QVERIFY(!tabs::playOnReturn(tabs::Solar, kept));
        QCOMPARE(int(tabs::pictureOnReturn(tabs::OnlineTv, stateOnReturn, kept, hasVideo)),
                 picture);
        QCOMPARE(tabs::pictureOnReturn(tabs::Prefs, stateOnReturn, kept, hasVideo),
                 tabs::ReturnPicture::Unchanged);
    }

    // The pointer is given in tab control pixels. Points above y = 30 are over the tab headers and
    // change nothing. Below them, x from 0 to 209 shows the sidebar, and 210 or more hides it.
    void sidebar_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("expected"); // -1 no effect, 0 hide, 1 show
        QTest::newRow("left strip") << QPoint(0, 100) << 1;
        QTest::newRow("last pixel of the strip") << QPoint(209, 30) << 1;
        QTest::newRow("past the strip") << QPoint(210, 100) << 0;
        QTest::newRow("far right") << QPoint(600, 300) << 0;
        QTest::newRow("over the headers") << QPoint(5, 29) << -1;
        QTest::newRow("headers, right") << QPoint(400, 10) << -1;
    }
    void sidebar() {
        QFETCH(QPoint, pointer);
        QFETCH(int, expected);
        const auto r = channels::sidebarFromTabPointer(pointer);
        // No value, shown here as -1, means the sidebar is left as it is.
        QCOMPARE(r.has_value() ? int(*r) : -1, expected);
    }

    // The sidebar folds back when the pointer is inside the window, with the far edges counted at
    // x + width and y + height, and more than 225 pixels from the window's left edge. So 757 and
    // 487 fold, while 758 and 488 do not.
    void foldBack_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("folds");
        // Window at (100, 50), 657 x 437 pixels.
        QTest::newRow("over the tree") << QPoint(200, 200) << false;
        QTest::newRow("225 from the edge") << QPoint(325, 200) << false;
        QTest::newRow("226 from the edge") << QPoint(326, 200) << true;
        QTest::newRow("right edge") << QPoint(757, 200) << true;
        QTest::newRow("past the right edge") << QPoint(758, 200) << false;
        QTest::newRow("top edge") << QPoint(400, 50) << true;
        QTest::newRow("bottom edge") << QPoint(400, 487) << true;
        QTest::newRow("below the window") << QPoint(400, 488) << false;
        QTest::newRow("left of the window") << QPoint(20, 200) << false;
    }
    void foldBack() {
        QFETCH(QPoint, pointer);
        QFETCH(bool, folds);
        QCOMPARE(channels::foldsBack(QRect(100, 50, 657, 437), pointer), folds);
    }
};

// ---------------------------------------------------------------------------------------
class TestKeyRules : public QObject {
    Q_OBJECT

private slots:
    // The code opens custom downloads and clears the buffer, so text typed after it stays (the "s"
    // row). A 'b' after 'quo' drops the partial code, and the buffer starts again from the 'b'.
    // Capitals, Esc and Ctrl+S inside the code stop it from matching but stay in the buffer.
    void sequence_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("opens");
        QTest::addColumn<QString>("left");
        QTest::newRow("the code") << "quokka" << 1 << "";
        QTest::newRow("after other text") << "hello quokka" << 1 << "";
        QTest::newRow("twice") << "quokkaquokka" << 2 << "";
        QTest::newRow("q restarts") << "ququokka" << 1 << "";
        QTest::newRow("b in the middle") << "quobkka" << 0 << "bkka";
        QTest::newRow("b then the code") << "quobkkaquokka" << 1 << "";
        QTest::newRow("capitals") << "QUOKKA" << 0 << "QUOKKA";
        QTest::newRow("mixed case") << "quoKka" << 0 << "quoKka";
        QTest::newRow("Esc inside") << "quo\x1bkka" << 0 << "quo\x1bkka";
        QTest::newRow("Ctrl+S inside") << "quok\x13ka" << 0 << "quok\x13ka";
        QTest::newRow("trailing text") << "quokkas" << 1 << "s";
    }
    void sequence() {
        QFETCH(QString, typed);
        QFETCH(int, opens);
        QFETCH(QString, left);
        KeyBuffer keys;
        int opened = 0;
        // Counts one open for each character whose feed result asks for the custom downloads.
        for (QChar c : typed)
            opened += keys.feed(c.unicode()).openCustomDownloads ? 1 : 0;
        QCOMPARE(opened, opens);
        QCOMPARE(keys.text(), left);
    }

    // Feeds forty characters with no code in them: the buffer never holds more than MaxLength, and
    // the longest seen is 32.
    void neverMoreThan32() {
        KeyBuffer keys;
        int longest = 0;
        for (int i = 0; i < 40; ++i) {
            keys.feed(u'x');
            longest = qMax(longest, int(keys.text().size()));
            QVERIFY(keys.text().size() <= KeyBuffer::MaxLength);
        }
        QCOMPARE(longest, 32);
        QCOMPARE(keys.text(), QString(7, u'x')); // emptied at the 33rd, 7 more since
        // The code still works after the overflow.
        QVERIFY(keys.feed(QStringLiteral("quokka")).openCustomDownloads);
    }

    // Escape only signals a user cancel and Ctrl+S only a scope toggle; a plain 's' does neither.
    void escapeAndScope() {
        KeyBuffer keys;
        const auto esc = keys.feed(KeyBuffer::Escape);
        QVERIFY(esc.userCancel);
        QVERIFY(!esc.toggleScope && !esc.openCustomDownloads);
        const auto ctrlS = keys.feed(KeyBuffer::CtrlS);
        QVERIFY(ctrlS.toggleScope);
        QVERIFY(!ctrlS.userCancel);
        const auto plain = keys.feed(u's');
        QVERIFY(!plain.toggleScope && !plain.userCancel);

        // Ctrl+S twice: runs, then pauses with the small pictures cleared.
        bool scopeOff = true;
        // scopeToggle takes the current off flag and returns the next one, which the caller must
        // store before the next toggle, as done here.
        const ScopeToggle first = scopeToggle(scopeOff);
        QVERIFY(first.startAudioInput);
        QVERIFY(!first.clearSmallPictures);
        scopeOff = first.scopeOff;
        QVERIFY(!scopeOff);
        const ScopeToggle second = scopeToggle(scopeOff);
        QVERIFY(!second.startAudioInput);
        QVERIFY(second.clearSmallPictures);
        QVERIFY(second.scopeOff);
    }

    // Ctrl+S and Ctrl+Q give their letter's ASCII control code whatever text the key event
    // carries, so Ctrl+S yields \x13 even with empty text or a plain 's'. Esc gives \x1b, a key
    // with no text such as an arrow gives nothing, and other text, such as a composed é, passes
    // through.
    void typed_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int none = int(Qt::NoModifier), ctrl = int(Qt::ControlModifier),
                  shift = int(Qt::ShiftModifier);
        QTest::newRow("letter") << int(Qt::Key_Q) << none << "q"
                                << "q";
        QTest::newRow("capital") << int(Qt::Key_Q) << shift << "Q"
                                 << "Q";
        QTest::newRow("Ctrl+S with text") << int(Qt::Key_S) << ctrl << "\x13"
                                          << "\x13";
        QTest::newRow("Ctrl+S without text") << int(Qt::Key_S) << ctrl << ""
                                             << "\x13";
        QTest::newRow("Ctrl+S reported as s") << int(Qt::Key_S) << ctrl << "s"
                                              << "\x13";
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << "q"
                                << "\x11";
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << ""
                             << "\x1b";
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << ""
                               << "";
        QTest::newRow("composed") << int(Qt::Key_unknown) << none << "é"
                                  << "é";
    }
    void typed() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(typedCharacters(key, Qt::KeyboardModifiers(modifiers), text), expected);
    }
};

// Runs the three suites in turn on one QCoreApplication with the same arguments. Each object lives
// in its own block, so it is destroyed before the next suite runs, and the statuses are ORed so
// that any failure gives a non-zero exit.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestLayout t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestTabRules t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestKeyRules t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_layout.moc"
