#pragma once

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

// Checks of the keyboard focus as a sighted keyboard user meets it: a mark on the focused control
// that stands out (a ring at least 2 pixels wide, at least 3:1 against what it covers and what
// surrounds it), and the focused control in sight.

inline double focusMarkLuminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two opaque colours (1 to 21).
inline double focusMarkContrast(const QColor &a, const QColor &b)
{
    const double la = focusMarkLuminance(a);
    const double lb = focusMarkLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is wrong with the focus mark that turns `unfocused` into `focused` (two pictures of the same
// place); empty when there is nothing wrong. The pixels that changed by at least 3:1 must form a
// ring: along the middle half of each side of the box they span, nearly every line across that side
// meets at least two of them side by side at the box's edge, and the ring stands at least 3:1 against
// the pixels just outside it.
inline QString focusRingProblem(const QImage &unfocusedPicture, const QImage &focusedPicture)
{
    const QImage unfocused = unfocusedPicture.convertToFormat(QImage::Format_RGB32);
    const QImage focused = focusedPicture.convertToFormat(QImage::Format_RGB32);
    if (unfocused.size() != focused.size() || unfocused.isNull())
        return QStringLiteral("the two pictures differ in size");
    const int width = focused.width();
    const int height = focused.height();
    std::vector<bool> strong(size_t(width) * size_t(height));
    QRect box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (focusMarkContrast(unfocused.pixelColor(x, y), focused.pixelColor(x, y)) >= 3.0) {
                strong[size_t(y) * size_t(width) + size_t(x)] = true;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (box.isEmpty())
        return QStringLiteral("no pixel changes by 3:1");
    if (box.width() < 6 || box.height() < 6)
        return QStringLiteral("the pixels that change by 3:1 span only %1×%2").arg(box.width()).arg(box.height());
    const auto isStrong = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && strong[size_t(y) * size_t(width) + size_t(x)];
    };
    struct Side
    {
        const char *name;
        int dx, dy; // a step inward, across the side
    };
    const Side sides[] = {{"left", 1, 0}, {"right", -1, 0}, {"top", 0, 1}, {"bottom", 0, -1}};
    QStringList problems;
    for (const Side &side : sides) {
        const bool vertical = side.dx != 0; // the side runs from top to bottom
        const int length = vertical ? box.height() : box.width();
        const int from = length / 4;
        const int to = length - length / 4;
        int lines = 0;
        int ringed = 0;
        int contrasting = 0;
        for (int i = from; i < to; ++i) {
            ++lines;
            int x = vertical ? (side.dx > 0 ? box.left() : box.right()) : box.left() + i;
            int y = vertical ? box.top() + i : (side.dy > 0 ? box.top() : box.bottom());
            // The ring starts at the edge of the box, or a pixel in where a corner's antialiasing
            // left the edge pixel paler.
            if (!isStrong(x, y)) {
                x += side.dx;
                y += side.dy;
            }
            int run = 0;
            for (int px = x, py = y; isStrong(px, py); px += side.dx, py += side.dy)
                ++run;
            if (run < 2)
                continue;
            ++ringed;
            const int ox = x - side.dx;
            const int oy = y - side.dy;
            const QColor outside = ox >= 0 && oy >= 0 && ox < width && oy < height ? focused.pixelColor(ox, oy)
                                                                                   : unfocused.pixelColor(x, y);
            if (focusMarkContrast(focused.pixelColor(x, y), outside) >= 3.0)
                ++contrasting;
        }
        if (lines == 0)
            continue;
        if (ringed * 10 < lines * 9)
            problems << QStringLiteral("%1 side: %2 of %3 lines cross a 2-pixel line changed by 3:1")
                            .arg(QLatin1String(side.name))
                            .arg(ringed)
                            .arg(lines);
        else if (contrasting * 10 < ringed * 9)
            problems << QStringLiteral("%1 side: the mark stands under 3:1 against its surroundings on %2 of %3 lines")
                            .arg(QLatin1String(side.name))
                            .arg(ringed - contrasting)
                            .arg(ringed);
    }
    return problems.join(QStringLiteral("; "));
}

// The picture of the part of `widget`'s window around `widget` (grown by `margin` pixels each side,
// within the window) as the window draws it, ancestors, clipping and scrolling included.
inline QImage focusMarkPicture(const QWidget *widget, int margin)
{
    QWidget *window = widget->window();
    const QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(window->rect());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// How `widget` is told apart in a message: its object name, else its accessible name, and its class.
inline QString focusMarkWidgetName(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty()) {
        if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)))
            name = QStringLiteral("「%1」").arg(accessible->text(QAccessible::Name));
    }
    return QStringLiteral("%1 (%2)").arg(name, QLatin1String(widget->metaObject()->className()));
}

// Whether all of `widget` shows inside its window: no scroll area, clipping parent or window edge cuts
// it off (a widget larger than what encloses it must fill that instead).
inline bool focusMarkWidgetInSight(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    QRect shown = widget->rect();
    const QWidget *inner = widget;
    for (const QWidget *outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        const QRect inOuter(inner->mapTo(outer, shown.topLeft()), shown.size());
        const QRect clip = outer->rect();
        const auto fits = [](int start, int end, int clipStart, int clipEnd) {
            if (end - start <= clipEnd - clipStart)
                return start >= clipStart && end <= clipEnd;
            return start <= clipStart && end >= clipEnd;
        };
        if (!fits(inOuter.left(), inOuter.right(), clip.left(), clip.right())
            || !fits(inOuter.top(), inOuter.bottom(), clip.top(), clip.bottom()))
            return false;
        shown = inOuter.intersected(clip);
        inner = outer;
        if (outer->isWindow())
            break;
    }
    return true;
}

// The first widget of `window`'s Tab chain that Tab can reach now.
inline QWidget *firstTabStop(QWidget *window)
{
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled()
            && window->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

// Goes through the Tab stops from `start` (which takes the focus first) round to `start` again, and
// lists what is wrong at each: a focus mark that does not stand out (the stop's window drawn around it
// while it has the focus and again once it has lost it), or a stop out of sight. `settle` runs after
// each change of focus. When the stop's own surroundings show no ring, its parent's (a field's box
// that draws the mark around it) are looked at too.
template<typename Settle>
QStringList focusWalkProblems(QWidget *start, Settle settle, QList<QWidget *> *visited = nullptr, int limit = 150)
{
    QStringList problems;
    start->setFocus(Qt::TabFocusReason);
    settle();
    QList<QWidget *> seen;
    for (int i = 0; i < limit; ++i) {
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (!focused) {
            problems << QStringLiteral("the focus went nowhere after %1 stops").arg(seen.size());
            break;
        }
        if (seen.contains(focused.data())) {
            if (focused != start)
                problems << QStringLiteral("Tab goes round through %1, not back to the start")
                                .arg(focusMarkWidgetName(focused));
            break;
        }
        seen << focused.data();
        const QString name = focusMarkWidgetName(focused);
        if (!focusMarkWidgetInSight(focused))
            problems << name + QStringLiteral(": out of sight");
        constexpr int kMargin = 6;
        const QImage withFocus = focusMarkPicture(focused, kMargin);
        const QImage parentWithFocus = focused->parentWidget() && !focused->isWindow()
            ? focusMarkPicture(focused->parentWidget(), kMargin)
            : QImage();
        focused->clearFocus();
        settle();
        if (!focused) {
            problems << name + QStringLiteral(": gone when the focus left it");
            break;
        }
        QString problem = focusRingProblem(focusMarkPicture(focused, kMargin), withFocus);
        if (!problem.isEmpty() && !parentWithFocus.isNull()
            && focusRingProblem(focusMarkPicture(focused->parentWidget(), kMargin), parentWithFocus).isEmpty())
            problem.clear();
        if (!problem.isEmpty())
            problems << name + QStringLiteral(": ") + problem;
        focused->setFocus(Qt::TabFocusReason);
        settle();
        // A time field takes Tab from one of its parts to the next first.
        for (int press = 0; press < 4 && QApplication::focusWidget() == focused; ++press) {
            QTest::keyClick(focused, Qt::Key_Tab);
            settle();
        }
    }
    if (visited)
        *visited = seen;
    return problems;
}

// Whether `a` is drawn before `b` as a reader goes through the window: below their nearest common
// ancestor, the two children that hold them are compared by their places there (a scroll area's
// content unscrolled): one beside the other, the left one first; else the upper one.
inline bool drawnBefore(const QWidget *a, const QWidget *b)
{
    if (a == b)
        return false;
    const auto path = [](const QWidget *w) {
        QList<const QWidget *> chain;
        for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
            chain.prepend(w);
        return chain;
    };
    const QList<const QWidget *> pa = path(a);
    const QList<const QWidget *> pb = path(b);
    qsizetype i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    if (i == pa.size())
        return true; // a holds b
    if (i == pb.size())
        return false;
    const QRect ra = pa[i]->geometry();
    const QRect rb = pb[i]->geometry();
    const bool sideBySide = ra.bottom() >= rb.top() && rb.bottom() >= ra.top()
        && (ra.right() < rb.left() || rb.right() < ra.left());
    if (sideBySide)
        return ra.left() < rb.left();
    return ra.top() < rb.top() || (ra.top() == rb.top() && ra.left() < rb.left());
}

// The stops of a Tab round that come out of the drawn order: after the round is turned to start at
// the stop drawn first, each stop that is drawn before the one Tab reached just before it.
inline QStringList tabOrderAgainstDrawing(const QList<QWidget *> &round)
{
    QStringList problems;
    if (round.isEmpty())
        return problems;
    qsizetype first = 0;
    for (qsizetype i = 1; i < round.size(); ++i) {
        if (drawnBefore(round[i], round[first]))
            first = i;
    }
    QList<QWidget *> turned = round.mid(first) + round.mid(0, first);
    for (qsizetype i = 1; i < turned.size(); ++i) {
        if (drawnBefore(turned[i], turned[i - 1]))
            problems << QStringLiteral("%1 comes after %2 but is drawn before it")
                            .arg(focusMarkWidgetName(turned[i]), focusMarkWidgetName(turned[i - 1]));
    }
    return problems;
}
