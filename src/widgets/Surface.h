#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

// A surface we colour ourselves sets its text colour with it: under a dark desktop scheme the
// palette's text is light, and would vanish on a white header.
inline void ColourSurface(QWidget* surface, const QColor& background)
{
    const QColor text = background.lightness() >= 128 ? QColor(0x20, 0x20, 0x20) : Qt::white;
    QPalette pal = surface->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::ButtonText, text);
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, background);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    surface->setPalette(pal);
    surface->setAutoFillBackground(true);
}

// The contrast of two colours as the Web's accessibility guidelines measure it: 1 to 21.
inline double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour's hue, made dark enough on a light ground or light enough on a dark one to be
// read (contrast 4.5, as for body text).
inline QColor ReadableOn(const QColor& colour, const QColor& ground)
{
    const bool lighten = ground.lightnessF() < 0.5;
    float h = 0, s = 0, l = 0, a = 1;
    colour.getHslF(&h, &s, &l, &a);
    QColor out = colour;
    while (Contrast(out, ground) < 4.5 && l > 0.0f && l < 1.0f) {
        l = std::clamp(l + (lighten ? 0.04f : -0.04f), 0.0f, 1.0f);
        out = QColor::fromHslF(h, s, l, a);
    }
    return out;
}

// Text we colour ourselves (links, headings) on the surface its parent shows.
inline void ColourText(QWidget* text, const QColor& colour)
{
    const QPalette& ground = text->parentWidget() ? text->parentWidget()->palette()
                                                  : QApplication::palette();
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, ReadableOn(colour, ground.color(QPalette::Window)));
    text->setPalette(pal);
}
