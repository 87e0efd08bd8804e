#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A picture box that draws into memory and repaints itself from it: callers draw on
// canvas(), then update(). The canvas follows the widget's size and is cleared to the
// background colour when that changes.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr, const QColor& background = Qt::black);

    QImage& canvas();
    const QImage& canvas() const;
    QColor background() const { return m_background; }
    void clear(); // fills the canvas with the background colour and repaints

signals:
    void resized();
    void mouseReleased(QPointF position, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitCanvas() const;
    mutable QImage m_canvas;
    QColor m_background;
};
