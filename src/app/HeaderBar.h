#pragma once

#include <QPixmap>
#include <QWidget>

class Anchors;
class QLabel;
class QToolButton;

// The program's icon, drawn: a green square with the initial.
QPixmap ProgramIcon(int size);

// The white header strip: icon, product name, version, the maker's notice and the four
// buttons at the right (Home, Update, About, Donate).
class HeaderBar : public QWidget
{
    Q_OBJECT
  public:
    explicit HeaderBar(QWidget* parent = nullptr);

    void SetTexts(const QString& productName, const QString& notice);
    QString VersionText() const;
    QToolButton* Button(const char* name) const;
    // Puts the search box left of the buttons, keeping to them in a wider window.
    void PlaceSearch(QWidget* box);

  signals:
    void iconDoubleClicked();
    void versionDoubleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* icon_;
    QLabel* label20_;
    QLabel* label21_;
    QLabel* cpr_;
    Anchors* anchors_;
};
