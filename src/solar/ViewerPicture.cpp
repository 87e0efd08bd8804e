/*
 * A widget that shows one image at its own size and resizes itself to match. Both `setPicture` and
 * `clear` bump a serial number, and `paintEvent` compares that number with the one it last
 * painted, so that each picture is counted once however often it is repainted.
 */
#include "solar/ViewerPicture.h"

#include <QPaintEvent>
#include <QPainter>

ViewerPicture::ViewerPicture(QWidget* parent) : QWidget(parent) {}

void ViewerPicture::setPicture(const QImage& picture) {
    m_picture = picture;
    ++m_serial;
    // A picture that fills the box hides whatever lies behind it: no need to paint that.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.hasAlphaChannel());
    // A null image leaves the size alone, like `clear`.
    if (!m_picture.isNull() && size() != m_picture.size())
        resize(m_picture.size());
    update();
}

void ViewerPicture::clear() {
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    ++m_serial;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

QSize ViewerPicture::sizeHint() const {
    return m_picture.isNull() ? QWidget::sizeHint() : m_picture.size();
}

void ViewerPicture::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    QPainter p(this);
    // Source mode copies the image's pixels, alpha included, instead of blending them over what is
    // behind.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Only the damaged part that overlaps the picture is drawn; the rest of a larger box stays
    // unpainted.
    const QRect r = event->rect() & m_picture.rect();
    p.drawImage(r.topLeft(), m_picture, r);
    if (m_paintedSerial != m_serial) {
        m_paintedSerial = m_serial;
        ++m_painted;
    }
}

void ViewerPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}
