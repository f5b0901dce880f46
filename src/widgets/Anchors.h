#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// The size each page of the main window is drawn for.
inline constexpr QSize kPageDesignSize(799, 546);

// The pages are drawn at fixed places for a 943 x 624 window. When the window grows, each
// control keeps its distance to the sides it is anchored to: anchored left and right it widens,
// anchored right only it moves along, as the form designers of the desktop have always done.
class Anchors : public QObject
{
  public:
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    // designSize: the parent's size for which the controls' geometries were set.
    Anchors(QWidget* parent, QSize designSize);

    // Anchors a control at the geometry it has now, which is its place at the design size.
    void Add(QWidget* control, int sides);

    // The design drawn larger, for a larger font (FontScale).
    void Scale(double factor);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Apply();
    struct Entry {
        QWidget* control;
        QRect designed;
        int sides;
    };
    QWidget* parent_;
    QSize designSize_;
    std::vector<Entry> entries_;
};
