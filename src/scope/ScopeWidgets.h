#pragma once

#include "scope/ScopeArithmetic.h"

#include <QImage>
#include <QWidget>

class QComboBox;

namespace scope {

// A black picture with a sunken two-pixel edge that is drawn into off screen: callers draw
// on canvas() (the inner area) and call update(); a paint shows the last frame, so the
// picture keeps it until cleared and looks right when uncovered. A new size clears it.
class ScopeSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr int Edge = 2;

    explicit ScopeSurface(QWidget* parent = nullptr);

    QImage& canvas();
    const QImage& canvas() const;
    void clear();
    double twipsPerPixel() const;

signals:
    void doubleClicked();
    void rightButtonPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fitCanvas() const;
    mutable QImage m_canvas;
};

inline const QString LargeScopeTip = QStringLiteral("Double-Click For Large Scope");

// The small oscilloscope under the player, 1560 × 324 twips.
class ScopeMixedSmall : public ScopeSurface {
    Q_OBJECT
public:
    explicit ScopeMixedSmall(QWidget* parent = nullptr);
    void drawBlock(const Block& block); // cleared, then both traces
};

// The two-bar level meter beside it, 200 × 324 twips.
class ScopeVU : public ScopeSurface {
    Q_OBJECT
public:
    explicit ScopeVU(QWidget* parent = nullptr);
    void drawLevels(const ScopeLevels& levels);
};

// The large scope window "Scope": the traces in `ScopeLeft`, the left and right bars in
// `Picture4` and `Picture5`, and the hidden device list `Combo1`.
class VUForm : public QWidget {
    Q_OBJECT
public:
    explicit VUForm(QWidget* parent = nullptr);

    ScopeSurface* ScopeLeft = nullptr;
    ScopeSurface* Picture4 = nullptr;
    ScopeSurface* Picture5 = nullptr;
    QComboBox* Combo1 = nullptr;

    // Shows the window the full width of its screen, on the screen's bottom edge.
    void openLarge();
    // The traces cleared and drawn again; the bars drawn over the last ones.
    void drawFrame(const Block& block, const ScopeLevels& levels);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();
};

} // namespace scope
