#pragma once

// A moving design on several displays at once, as the overlay shows it: one
// transparent window per display, side by side, each holding the artwork
// item, all following one frame clock. Shared by the test and the benchmark
// of screens drawn together.

#include "CompositionArtwork.h"
#include "CompositionArtworkItem.h"
#include "FrameClock.h"
#include "Theme.h"

#include <QQuickWindow>

#include <functional>
#include <memory>
#include <vector>

inline CompositionArtwork movingComposition(int themeID)
{
    CompositionArtwork c;
    c.layerThemes = {*Theme::find(themeID)};
    c.displayID = QStringLiteral("screen");
    c.animate = true;
    return c;
}

struct MovingScreens {
    std::vector<std::unique_ptr<QQuickWindow>> windows;
    std::vector<CompositionArtworkItem*> items;

    // sent runs each time a window has sent out a frame.
    MovingScreens(int count, QSize size, FrameClock& frames, const std::function<void()>& sent)
    {
        for (int i = 0; i < count; ++i) {
            auto window = std::make_unique<QQuickWindow>();
            window->setColor(Qt::transparent);
            window->setGeometry(i * size.width(), 0, size.width(), size.height());
            QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), sent);
            auto* item = new CompositionArtworkItem(window->contentItem());
            item->setFrameClock(&frames);
            item->setSize(size);
            item->setComposition(movingComposition(71));
            window->show();
            items.push_back(item);
            windows.push_back(std::move(window));
        }
    }
};
