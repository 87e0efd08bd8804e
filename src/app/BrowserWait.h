#pragma once

#include <QList>

class WebView;

namespace app {

// The pause between two passes of the wait for the web views: lets events run for up
// to `ms`, and returns as soon as one of the views ends a load, so the next pass sees
// it at once. It sleeps in the event loop: a long wait costs no processor time.
void pauseBetweenPasses(const QList<WebView*>& views, int ms);

} // namespace app
