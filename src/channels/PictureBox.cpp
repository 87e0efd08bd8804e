/*
 * Keeps an off-screen RGB32 image the size of the widget and paints it on every paint event.
 * canvas() fits the image first, so drawing always targets the current size, and a size change
 * wipes earlier drawing to the background colour.
 */
#include "channels/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent, const QColor& background)
    : QWidget(parent), m_background(background) {
    // The canvas covers the whole widget on every paint, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitCanvas();
}

// A hidden widget hears of its new size only when shown; the canvas follows at once.
void PictureBox::fitCanvas() const {
    // Each side is at least 1 pixel, so the canvas is never a null image, even for a zero-size
    // widget.
    const QSize want(qMax(1, width()), qMax(1, height()));
    if (m_canvas.size() == want)
        return;
    m_canvas = QImage(want, QImage::Format_RGB32);
    m_canvas.fill(m_background);
}

QImage& PictureBox::canvas() {
    fitCanvas();
    return m_canvas;
}

const QImage& PictureBox::canvas() const {
    fitCanvas();
    return m_canvas;
}

void PictureBox::clear() {
    fitCanvas();
    m_canvas.fill(m_background);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, canvas());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    // The canvas is fitted before resized() goes out, so listeners redraw onto the new size.
    QWidget::resizeEvent(event);
    fitCanvas();
    emit resized();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseReleased(event->position(), event->button());
    QWidget::mouseReleaseEvent(event);
}
