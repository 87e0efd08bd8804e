/*
 * Draws the media engine's video frames into a widget, either in software into an aligned image or
 * in OpenGL into a framebuffer of a private shared context. The engine's update callback runs on
 * its own threads and only queues renderNow() on the GUI thread. renderNow asks the engine whether
 * a new frame waits, then has the subclass draw it, merely take it while the area is hidden, or
 * draw the last one again after a show or resize. attach() must run before frames can arrive and
 * detach() before the engine is gone; clear() resets the per-stream state between streams.
 */
#include "platform/VideoViews.h"

#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QKeyEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>

#include <cstdlib>

namespace platform {

namespace {

constexpr int kRowAlignment = 64; // what the engine's software scaler works fastest with

// The engine resolves every OpenGL function through this, with `context` being the private context
// passed in attach().
void* glProcAddress(void* context, const char* name) {
    return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
}

// Takes the waiting frame without drawing it, so the engine keeps its pace.
void skipFrame(mpv_render_context* render) {
    // Block 0 means the GUI thread does not wait for the frame's display time.
    int skip = 1;
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render, params);
}

void deleteBuffer(void* p) {
    std::free(p);
}

QSize pixelSize(const QWidget* w) {
    // Device pixels, not logical ones: a 400x300 widget at ratio 1.5 gives 600x450.
    return (QSizeF(w->size()) * w->devicePixelRatioF()).toSize();
}

// Keeps a widget the size of its parent, hidden or not (a layout waits until it shows,
// and the renderer wants the picture's size before that).
class FillParent : public QObject {
public:
    explicit FillParent(QWidget* child) : QObject(child), m_child(child) {
        // The filter follows the parent's resizes even while the child is hidden, when a layout
        // would not place it.
        child->parentWidget()->installEventFilter(this);
        child->setGeometry(child->parentWidget()->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget() &&
            !m_child->isWindow())
            m_child->setGeometry(m_child->parentWidget()->rect());
        // The event is only watched, never consumed, so the parent still handles its own resize.
        return false;
    }

private:
    QWidget* m_child;
};

} // namespace

VideoView::VideoView(QWidget* self) : m_self(self) {
    if (self->parentWidget())
        new FillParent(self);
}

// ---- common ----

void VideoView::requestRender(void* self) {
    auto* view = static_cast<VideoView*>(self);
    // Many engine callbacks before the GUI thread gets round to it collapse into a single queued
    // call; renderNow clears the flag first, so a request that arrives during rendering queues
    // another.
    if (view->m_renderQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        view->m_self, [view] { view->renderNow(); }, Qt::QueuedConnection);
}

void VideoView::scheduleRedraw() {
    m_forceRedraw = true;
    requestRender(this);
}

void VideoView::renderNow() {
    m_renderQueued = false;
    if (!m_render)
        return;
    // The update flags tell whether a new frame waits; a forced redraw without one draws the last
    // frame again.
    const bool newFrame = mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
    const bool forced = m_forceRedraw;
    m_forceRedraw = false;
    if (!newFrame && !forced)
        return;
    if (newFrame)
        m_haveFrame = true;
    if (!m_self->isVisible() || pixelSize(m_self).isEmpty()) {
        // A hidden player hears of its new size only when shown again; take it now.
        if (!m_self->isWindow() && m_self->parentWidget())
            m_self->setGeometry(m_self->parentWidget()->rect());
        // While hidden, only the stream's first frame is drawn, and only if the area already has a
        // size; every later frame is merely taken. m_primed is set in either case.
        if (newFrame) {
            // A stream's first frame is drawn even unseen: the renderer sets itself up for
            // the picture (tens of milliseconds) before the area shows, not after.
            renderFrame(!m_primed && !pixelSize(m_self).isEmpty());
            m_primed = true;
        }
        return;
    }
    renderFrame(true);
    // Forced redraws before the stream's first frame paint black and are not counted.
    if (m_haveFrame)
        ++m_framesShown;
    m_self->update();
}

void VideoView::clear() {
    m_haveFrame = false;
    m_primed = false;
    m_framesShown = 0;
    // The software view fills its image with black; the OpenGL view drops its texture so paintGL
    // shows black.
    clearPicture();
    m_self->update();
}

bool VideoView::isFullScreen() const {
    return m_self->isWindow() && m_self->isFullScreen();
}

// As a video widget does it: the area becomes a window of its own and back.
void VideoView::setFullScreen(bool on) {
    if (on == isFullScreen())
        return;
    Qt::WindowFlags flags = m_self->windowFlags();
    if (on) {
        // Taken before the area becomes a window, while it still maps through its parent, so the
        // full-screen window opens on the screen where the area was.
        const QPoint position = m_self->mapToGlobal(QPoint(0, 0));
        m_self->setWindowFlags(flags | Qt::Window);
        m_self->move(position);
        m_self->showFullScreen();
    } else {
        // FillParent does not act on the way back (it waits for a parent resize), so the parent's
        // rect is set here directly.
        m_self->setWindowFlags(flags & ~Qt::Window);
        m_self->showNormal();
        if (m_self->parentWidget())
            m_self->setGeometry(m_self->parentWidget()->rect());
    }
    // Changing the window flags hides and re-creates the widget, so the last frame is drawn again
    // at the new size.
    scheduleRedraw();
}

bool VideoView::handleKey(QKeyEvent* event) {
    if (isFullScreen() && event->key() == Qt::Key_Escape) {
        setFullScreen(false);
        event->accept();
        return true;
    }
    return false;
}

bool VideoView::handleDoubleClick() {
    if (!isFullScreen())
        return false;
    setFullScreen(false);
    return true;
}

// ---- software ----

SoftwareVideoView::SoftwareVideoView(QWidget* home) : QWidget(home), VideoView(this) {
    // paintEvent covers every pixel, either black or with an image of the widget's full pixel
    // size, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SoftwareVideoView::~SoftwareVideoView() {
    detach();
}

bool SoftwareVideoView::attach(mpv_handle* mpv) {
    // Attaching twice keeps the existing render context.
    if (m_render)
        return true;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&m_render, mpv, params) < 0) {
        m_render = nullptr;
        return false;
    }
    // The pointer handed over is the VideoView subobject, not the QWidget one: requestRender casts
    // it back to VideoView*, and with two bases the two addresses differ.
    mpv_render_context_set_update_callback(m_render, &VideoView::requestRender,
                                           static_cast<VideoView*>(this));
    return true;
}

void SoftwareVideoView::detach() {
    if (!m_render)
        return;
    // The callback is removed before the context is freed, so no request can arrive for a freed
    // context.
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
}

void SoftwareVideoView::clearPicture() {
    if (!m_image.isNull())
        m_image.fill(Qt::black);
}

void SoftwareVideoView::ensureImage(const QSize& pixels) {
    if (m_image.size() == pixels)
        return;
    // Each row is rounded up to a multiple of 64 bytes, e.g. width 1000 gives 4000 bytes and a
    // stride of 4032, so the total is a multiple of the alignment as aligned_alloc expects.
    const qsizetype stride =
        (qsizetype(pixels.width()) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // The old image points into the old buffer, so it is released before that buffer is replaced.
    m_image = QImage();
    auto* memory =
        static_cast<uchar*>(std::aligned_alloc(kRowAlignment, size_t(stride * pixels.height())));
    m_buffer = std::unique_ptr<uchar, void (*)(void*)>(memory, &deleteBuffer);
    m_image = QImage(m_buffer.get(), pixels.width(), pixels.height(), stride, QImage::Format_RGB32);
    // The ratio lets paintEvent draw the image at logical (0,0) with one image pixel per device
    // pixel.
    m_image.setDevicePixelRatio(devicePixelRatioF());
    m_image.fill(Qt::black);
}

void SoftwareVideoView::renderFrame(bool draw) {
    if (!draw) {
        skipFrame(m_render);
        return;
    }
    ensureImage(pixelSize(this));
    int size[2] = {m_image.width(), m_image.height()};
    size_t stride = size_t(m_image.bytesPerLine());
    // Bytes B, G, R, unused: the layout of a 32-bit RGB image on little-endian machines.
    char format[] = "bgr0";
    // The engine draws at once rather than holding the GUI thread until the frame's display time.
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, m_buffer.get()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_render, params);
}

void SoftwareVideoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Until a frame of the current stream arrives, only black is shown, whatever the image holds.
    if (m_image.isNull() || !m_haveFrame)
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPoint(0, 0), m_image);
}

void SoftwareVideoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Draws the last frame again at the new size once the area shows or changes size.
    scheduleRedraw();
}

void SoftwareVideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleRedraw();
}

void SoftwareVideoView::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void SoftwareVideoView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!handleDoubleClick())
        QWidget::mouseDoubleClickEvent(event);
}

// ---- OpenGL ----

GlVideoView::GlVideoView(QWidget* home) : QOpenGLWidget(home), VideoView(this) {}

GlVideoView::~GlVideoView() {
    // The engine's objects go first, while the private context still exists; the blitter is
    // released in the widget's context.
    detach();
    releaseBlitter();
    // The base class destroys the context after this body: its signal must not reach a
    // slot of the part of the object that is already gone.
    if (QOpenGLContext* current = context())
        disconnect(current, nullptr, this, nullptr);
}

bool GlVideoView::available() {
    const QOpenGLContext* share = QOpenGLContext::globalShareContext();
    // True only when a global share context exists and is valid; attach() would fail without it.
    return share && share->isValid();
}

bool GlVideoView::attach(mpv_handle* mpv) {
    if (m_render)
        return true;
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!share || !share->isValid())
        return false;
    // A private context with the share context's format, current on an offscreen surface, lets the
    // engine draw whether the widget is shown or has a context at all.
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setShareContext(share);
    m_context->setFormat(share->format());
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(share->format());
    m_surface->create();
    // On any failure both objects are reset, so a failed attach leaves the view as it was and
    // attach can be tried again.
    if (!m_context->create() || !m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
        m_context.reset();
        m_surface.reset();
        return false;
    }
    mpv_opengl_init_params gl{&glProcAddress, m_context.get()};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int err = mpv_render_context_create(&m_render, mpv, params);
    // Made current only for the creation; renderFrame and detach make it current again each time.
    m_context->doneCurrent();
    if (err < 0) {
        m_render = nullptr;
        m_context.reset();
        m_surface.reset();
        return false;
    }
    mpv_render_context_set_update_callback(m_render, &VideoView::requestRender,
                                           static_cast<VideoView*>(this));
    return true;
}

void GlVideoView::detach() {
    if (!m_render)
        return;
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    // The render context's objects live in our context, which must be current.
    m_context->makeCurrent(m_surface.get());
    mpv_render_context_free(m_render);
    m_render = nullptr;
    // The framebuffer belongs to the private context, so it is freed while that context is still
    // current.
    m_fbo.reset();
    m_texture = 0;
    m_context->doneCurrent();
}

void GlVideoView::clearPicture() {
    m_texture = 0;
}

void GlVideoView::renderFrame(bool draw) {
    // Without a current context nothing is drawn or taken, and m_texture keeps its last value.
    if (!m_context->makeCurrent(m_surface.get()))
        return;
    if (!draw) {
        skipFrame(m_render);
        m_context->doneCurrent();
        return;
    }
    const QSize pixels = pixelSize(this);
    // A new framebuffer is made only when the pixel size changes.
    if (!m_fbo || m_fbo->size() != pixels)
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(pixels);
    // The last field, 0, leaves the internal format for the engine to choose.
    mpv_opengl_fbo fbo{int(m_fbo->handle()), pixels.width(), pixels.height(), 0};
    // No flip: the framebuffer holds the picture top row first, which matches the OriginTopLeft
    // blit in paintGL.
    int flip = 0;
    int block = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(m_render, params);
    // The widget's context reads the texture next; it must be complete by then.
    m_context->functions()->glFinish();
    // A forced redraw before the stream's first frame yields texture 0, so paintGL shows black
    // rather than an old picture.
    m_texture = m_haveFrame ? m_fbo->texture() : 0;
    m_context->doneCurrent();
}

void GlVideoView::initializeGL() {
    // Reparenting (full screen and back) gives the widget a new context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlVideoView::releaseBlitter,
            Qt::UniqueConnection);
}

void GlVideoView::releaseBlitter() {
    // The blitter's objects live in the widget's context; without one, or with nothing created,
    // there is nothing to free.
    if (!m_blitter.isCreated() || !context())
        return;
    makeCurrent();
    m_blitter.destroy();
    doneCurrent();
}

void GlVideoView::paintGL() {
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    // The area is cleared to black each time, so with no texture the paint ends here with black.
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!m_texture)
        return;
    // Created lazily here, where the widget's context is current; it is made again after a context
    // change has released it.
    if (!m_blitter.isCreated() && !m_blitter.create())
        return;
    m_blitter.bind();
    // The identity matrix stretches the texture over the whole viewport.
    m_blitter.blit(m_texture, QMatrix4x4(), QOpenGLTextureBlitter::OriginTopLeft);
    m_blitter.release();
}

void GlVideoView::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    // Draws the last frame again at the new size once the area shows or changes size.
    scheduleRedraw();
}

void GlVideoView::resizeEvent(QResizeEvent* event) {
    QOpenGLWidget::resizeEvent(event);
    scheduleRedraw();
}

void GlVideoView::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QOpenGLWidget::keyPressEvent(event);
}

void GlVideoView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!handleDoubleClick())
        QOpenGLWidget::mouseDoubleClickEvent(event);
}

} // namespace platform
