/*
 * Keeps each scope picture in an off-screen RGB32 image the size of its widget less a two-pixel
 * edge on every side, so that callers draw into canvas(), call update(), and the paint only copies
 * the last frame inside a sunken panel. The two small surfaces get fixed twip sizes. VUForm places
 * three surfaces from twip measures at construction and again on every resize through
 * vuFormLayout. Each drawFrame call clears and redraws the traces, but draws the two bars over
 * what the meters already hold.
 */
#include "scope/ScopeWidgets.h"

#include "platform/Twips.h"
#include "scope/ScopeDrawing.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

namespace scope {

using platform::twips::toPixels;

ScopeSurface::ScopeSurface(QWidget* parent) : QWidget(parent) {
    // The panel and the image together cover the whole widget, so Qt need not erase the background
    // before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitCanvas();
}

void ScopeSurface::fitCanvas() const {
    // The size never drops below one pixel: a widget 3 pixels wide gives 3 − 4 = −1, which becomes
    // 1.
    const QSize want(qMax(1, width() - 2 * Edge), qMax(1, height() - 2 * Edge));
    // The same size keeps the image, so a frame survives any number of paints; only a new size
    // wipes it.
    if (m_canvas.size() == want)
        return;
    // fitCanvas is const but replaces the mutable image, so the const canvas() can also resize it.
    m_canvas = QImage(want, QImage::Format_RGB32);
    m_canvas.fill(Black);
}

QImage& ScopeSurface::canvas() {
    // Fitting here means callers always draw on an image of the current size, even before a resize
    // event has come in.
    fitCanvas();
    return m_canvas;
}

const QImage& ScopeSurface::canvas() const {
    fitCanvas();
    return m_canvas;
}

void ScopeSurface::clear() {
    canvas().fill(Black);
    update();
}

double ScopeSurface::twipsPerPixel() const {
    return platform::twips::perPixel(this);
}

void ScopeSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The panel draws the two-pixel sunken edge and leaves the inside unfilled; the image then
    // covers that inside at (Edge, Edge).
    qDrawWinPanel(&p, rect(), palette(), true);
    p.drawImage(Edge, Edge, canvas());
}

void ScopeSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size reallocates the image and blacks it out, which is why a resize clears the
    // picture.
    fitCanvas();
}

void ScopeSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void ScopeSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed();
    QWidget::mousePressEvent(event);
}

ScopeMixedSmall::ScopeMixedSmall(QWidget* parent) : ScopeSurface(parent) {
    setObjectName(QStringLiteral("ScopeMixedSmall"));
    setToolTip(LargeScopeTip);
    setAccessibleName(tr("Sound scope"));
    const double tpp = platform::twips::perPixel(this);
    // The design size of 1560 × 324 twips is turned into pixels using this widget's own twips per
    // pixel.
    resize(toPixels(1560, tpp), toPixels(324, tpp));
}

void ScopeMixedSmall::drawBlock(const Block& block) {
    QImage& image = canvas();
    // Cleared first because drawTraces uses exclusive-or on whatever is already in the image.
    image.fill(Black);
    drawTraces(image, block, 1);
    update();
}

ScopeVU::ScopeVU(QWidget* parent) : ScopeSurface(parent) {
    setObjectName(QStringLiteral("ScopeVU"));
    setToolTip(LargeScopeTip);
    setAccessibleName(tr("Sound level"));
    const double tpp = platform::twips::perPixel(this);
    resize(toPixels(200, tpp), toPixels(324, tpp));
}

void ScopeVU::drawLevels(const ScopeLevels& levels) {
    // No fill is needed here, since drawSmallMeter clears the image itself.
    drawSmallMeter(canvas(), levels, twipsPerPixel());
    update();
}

VUForm::VUForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("VUForm"));
    setWindowTitle(tr("Scope"));
    setAutoFillBackground(true);

    ScopeLeft = new ScopeSurface(this);
    ScopeLeft->setObjectName(QStringLiteral("ScopeLeft"));
    ScopeLeft->setAccessibleName(tr("Sound scope"));
    Picture4 = new ScopeSurface(this);
    Picture4->setObjectName(QStringLiteral("Picture4"));
    Picture4->setAccessibleName(tr("Left level"));
    Picture5 = new ScopeSurface(this);
    Picture5->setObjectName(QStringLiteral("Picture5"));
    Picture5->setAccessibleName(tr("Right level"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setAccessibleName(tr("Input device"));
    Combo1->hide();

    const double tpp = platform::twips::perPixel(this);
    const double m = VUFormLayout::Margin;
    // Design position is 60 twips in from the left and top, and the design size is 8892 × 3132
    // twips.
    ScopeLeft->setGeometry(toPixels(m, tpp), toPixels(m, tpp), toPixels(8892, tpp),
                           toPixels(3132, tpp));
    // Both meters start at x 0; applyLayout gives them their real left edges.
    for (ScopeSurface* meter : {Picture4, Picture5})
        meter->setGeometry(0, toPixels(m, tpp), toPixels(VUFormLayout::MeterWidth, tpp),
                           toPixels(3132, tpp));
    // 9852 × 3348 twips outside at design, centred on the screen.
    const QSize client(toPixels(9852 - VUFormLayout::FrameWidth, tpp),
                       toPixels(3348 - VUFormLayout::FrameHeight, tpp));
    resize(client);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(client.width() / 2, client.height() / 2));
    // Called directly so the surfaces are placed now, not only when a resize event arrives.
    applyLayout();
}

void VUForm::applyLayout() {
    const double tpp = platform::twips::perPixel(this);
    // The pixel size is turned into twips because the layout rule works in twips of the client
    // area.
    const VUFormLayout l = vuFormLayout(width() * tpp, height() * tpp);
    // Each step on its own: a size that would be negative leaves that one as it was.
    if (l.scopeWidth >= 0)
        ScopeLeft->resize(toPixels(l.scopeWidth, tpp), ScopeLeft->height());
    // The meters are always moved, even when some sizes are left as they were.
    Picture4->move(toPixels(l.picture4Left, tpp), Picture4->y());
    Picture5->move(toPixels(l.picture5Left, tpp), Picture5->y());
    if (l.scopeHeight >= 0)
        ScopeLeft->resize(ScopeLeft->width(), toPixels(l.scopeHeight, tpp));
    if (l.meterHeight >= 0) {
        for (ScopeSurface* meter : {Picture4, Picture5})
            meter->resize(meter->width(), toPixels(l.meterHeight, tpp));
    }
}

void VUForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void VUForm::openLarge() {
    show();
    raise();
    activateWindow();
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The frame counts towards the width and the bottom edge where the window has one.
    const QRect outer = frameGeometry();
    const int frameWidth = outer.width() - width();
    // Subtracting the frame thickness makes the outer frame span the screen's available width.
    resize(qMax(1, area.width() - frameWidth), height());
    // QRect::bottom() is inclusive, hence the +1. For example, an area from y 0 with height 1040
    // has bottom 1039, and a 400-pixel-tall frame then goes to y 960. The frame height is read
    // after the resize.
    move(area.left(), area.bottom() + 1 - frameGeometry().height());
}

void VUForm::drawFrame(const Block& block, const ScopeLevels& levels) {
    QImage& traces = ScopeLeft->canvas();
    traces.fill(Black);
    // The large window uses a pen two pixels wide; the small scope uses one.
    drawTraces(traces, block, 2);
    ScopeLeft->update();
    // A single twips-per-pixel value, read from Picture4, serves both meters.
    const double tpp = Picture4->twipsPerPixel();
    drawLargeMeter(Picture4->canvas(), levels.LevelLeft, levels.PeakLeft, LeftColour, tpp);
    drawLargeMeter(Picture5->canvas(), levels.LevelRight, levels.PeakRight, RightColour, tpp);
    Picture4->update();
    Picture5->update();
}

} // namespace scope
