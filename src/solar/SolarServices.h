#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace solar {

// What the collection index and the download run need of the viewer: the animation
// scroll bar `ImageHScroll` and the picture `Picture2`.
class CollectionDisplay {
public:
    virtual ~CollectionDisplay() = default;
    virtual void setFrameMaximum(int maximum) = 0;
    virtual void setFramePosition(int position) = 0;
    virtual void showPicture(const QString& path) = 0;
};

// Modal message boxes, so that tests can answer them.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons) = 0;
};

// The real boxes.
class MessageBoxService : public MessageService {
public:
    QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons) override {
        QMessageBox box(buttons == (QMessageBox::Yes | QMessageBox::No) ? QMessageBox::Question
                                                                        : QMessageBox::NoIcon,
                        title, text, buttons, parent);
        return QMessageBox::StandardButton(box.exec());
    }
};

} // namespace solar
