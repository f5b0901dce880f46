#pragma once

#include <QString>

// Names a control: the name tests and the widget tree find it by.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
