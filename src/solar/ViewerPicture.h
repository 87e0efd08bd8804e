#pragma once

#include <QImage>
#include <QWidget>

// The picture box of the solar tab (`Picture2`): shows one picture at its own size and
// takes that size, as a picture box with automatic sizing does.
class ViewerPicture : public QWidget {
    Q_OBJECT
public:
    explicit ViewerPicture(QWidget* parent = nullptr);

    void setPicture(const QImage& picture); // resizes to the picture
    void clear();                           // empty box; the size stays
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // Pictures painted since creation, each counted once however often it is repainted.
    quint64 picturesPainted() const { return m_painted; }

    QSize sizeHint() const override;

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    quint64 m_serial = 0;
    quint64 m_paintedSerial = 0;
    quint64 m_painted = 0;
};
