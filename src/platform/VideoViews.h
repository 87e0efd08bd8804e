#pragma once

#include <QImage>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QWidget>

#include <atomic>
#include <memory>

class QKeyEvent;
struct mpv_handle;
struct mpv_render_context;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace platform {

// The player's picture area: the media engine draws each frame into it through its render
// API. Frames are drawn on the GUI thread; the engine only asks for them (from its own
// threads) through a queued call. While the area is hidden frames are taken without
// being drawn, so the engine keeps its pace.
class VideoView {
public:
    virtual ~VideoView() = default;
    virtual QWidget* widget() = 0;
    // Creates the engine's render context; false when this kind of output cannot run.
    virtual bool attach(mpv_handle* mpv) = 0;
    // Frees the render context; the engine must still exist. Safe to call twice.
    virtual void detach() = 0;
    virtual const char* kind() const = 0; // "software" or "opengl"

    // A new stream: forget the last picture.
    void clear();
    int framesShown() const { return m_framesShown; }
    void setFullScreen(bool on);
    bool isFullScreen() const;

protected:
    // `self` fills its parent (kept so as the parent is resized, shown or not).
    explicit VideoView(QWidget* self);
    // Called from the engine's threads: asks for renderNow() on the GUI thread.
    static void requestRender(void* self);
    void scheduleRedraw(); // the last frame again (shown, resized)
    void renderNow();
    // Draws the waiting frame (or the last one again); with `draw` false only takes it.
    virtual void renderFrame(bool draw) = 0;
    virtual void clearPicture() = 0;
    bool handleKey(QKeyEvent* event); // true when handled (Esc leaves full screen)
    bool handleDoubleClick();

    mpv_render_context* m_render = nullptr;
    bool m_haveFrame = false; // a frame of the current stream has arrived

private:
    QWidget* m_self;
    int m_framesShown = 0;
    bool m_forceRedraw = false;
    bool m_primed = false; // the current stream's first frame has been drawn
    std::atomic<bool> m_renderQueued{false};
};

// Software rendering into an image, for platforms without OpenGL (off screen, some
// remote sessions).
class SoftwareVideoView final : public QWidget, public VideoView {
public:
    explicit SoftwareVideoView(QWidget* home);
    ~SoftwareVideoView() override;
    QWidget* widget() override { return this; }
    bool attach(mpv_handle* mpv) override;
    void detach() override;
    const char* kind() const override { return "software"; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void renderFrame(bool draw) override;
    void clearPicture() override;
    void ensureImage(const QSize& pixels);

    std::unique_ptr<uchar, void (*)(void*)> m_buffer{nullptr, nullptr};
    QImage m_image; // over m_buffer: rows aligned for the engine's vector code
};

// OpenGL rendering: the engine draws into a texture of a context of our own that shares
// with every widget's context, and the widget shows that texture. The engine's context
// does not depend on the widget's, so the area can be hidden, shown or taken full screen
// while a stream plays.
class GlVideoView final : public QOpenGLWidget, public VideoView {
public:
    explicit GlVideoView(QWidget* home);
    ~GlVideoView() override;
    QWidget* widget() override { return this; }
    bool attach(mpv_handle* mpv) override;
    void detach() override;
    const char* kind() const override { return "opengl"; }

    // True when a context can be made that shares with the widgets' contexts.
    static bool available();

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void renderFrame(bool draw) override;
    void clearPicture() override;
    void releaseBlitter();

    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    QOpenGLTextureBlitter m_blitter;
    unsigned m_texture = 0; // the texture shown; 0: black
    QSize m_textureSize;
};

} // namespace platform
