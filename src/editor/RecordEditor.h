#pragma once

#include "book/Record.h"
#include "photo/PhotoDecoder.h"
#include "rules/PreviewCard.h"

#include <QLabel>
#include <QScrollArea>

#include <functional>
#include <vector>

class ClickLabel;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class IntSpin;

// The record editor of the ID Manager page: one input per record key, the zodiac field and the
// photo frame. It holds whatever was last loaded, cleared or typed; the page saves it.
class RecordEditor : public QScrollArea
{
    Q_OBJECT
  public:
    explicit RecordEditor(QWidget* parent = nullptr);

    ContactRecord Record() const;
    // Fills every input from a stored record: the day list is refilled for the stored month
    // first, so the stored day is found whatever month was chosen before.
    void LoadRecord(const ContactRecord& record);
    void AllClear();
    void ClearClick(); // the "C&LEAR DATA" button

    const Photo& CurrentPhoto() const { return photo_; }
    void SetPhoto(Photo photo);
    void ClearPhoto();

    void MonthChange();
    void DateChange();
    // Key handler of the 21 text inputs: Escape empties the input; true when the key was taken.
    static bool EscPressed(QLineEdit* input, int key);

    // The link buttons: each opens its address when its input holds text.
    void btnSendMsgClick();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button9Click();
    QString Input(Field field) const;
    // The inputs as the preview card shows them (the lists' texts as shown).
    PreviewInputs ForPreview() const;

    QPushButton* ChangePhotoButton() const { return cPhoto_; }
    QPushButton* RemovePhotoButton() const { return rPhoto_; }

  signals:
    // "C&LEAR DATA" blanked the editor: a new record is to be typed.
    void cleared();
    void changePhotoClicked();
    void openRequested(const QString& address);
    void removePhotoClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OpenIfTyped(Field field, const std::function<QString(const QString&)>& address);
    QLineEdit* AddText(const char* name, int maxLength = 0);
    static void SelectIndex(QComboBox* box, int index);

    // The editor's grid as it is built, row by row.
    struct Rows {
        QWidget* content;
        QGridLayout* grid;
        int row = 0;
        void Add(QLabel* caption, QWidget* input);
    };
    ClickLabel* AddTextRow(Rows& rows, Field field, QPushButton* link = nullptr);
    QPushButton* LinkButton(Field field);
    void OpenLink(Field field);
    void AddGenderRow(Rows& rows);
    void AddBirthRow(Rows& rows);
    void AddMeasureRow(Rows& rows);
    void AddBloodRow(Rows& rows);
    void AddPhotoColumn(Rows& rows, int firstRow, int rowCount);
    // Below the 27 fields: the note, and what else the card holds.
    void AddMoreRows(Rows& rows);
    void ShowMore();
    void MoreEdited(QTableWidgetItem* item);
    void AddMore(int kind, const QString& type);
    void RemoveMore();
    void FollowFocus(QGridLayout* grid);

    QComboBox* gen_;
    QComboBox* month_;
    QComboBox* date_;
    QComboBox* bg_;
    IntSpin* height_;
    IntSpin* weight_;
    QLineEdit* zod_;
    QLabel* photoFrame_;
    QPushButton* cPhoto_;
    QPushButton* rPhoto_;
    QPushButton* clear_;
    std::vector<std::pair<Field, QLineEdit*>> texts_; // the 21 text inputs, in key order
    Photo photo_;
    ContactRecord::Entries kept_; // what the loaded record holds beyond the 27 fields
    QLineEdit* note_ = nullptr;
    QTableWidget* more_ = nullptr;
    bool showingMore_ = false;
};
